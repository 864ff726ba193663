#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zuvo {

// The kind of a form field; the order is the number the worker replies carry.
enum class PdfFormFieldType { text, checkbox, radio, combo, list, other };

// "PdfFormFieldType.text" ...
QString toString(PdfFormFieldType type);

// One widget of a form field (a field shown in several places, such as a
// radio group, gives one PdfFormField per widget; they share `fieldId`).
struct PdfFormField {
    int page = 0;  // 0-based
    int index = 0; // position among the page's annotations, every kind counted
    PdfFormFieldType type = PdfFormFieldType::other;
    // Which field the widget belongs to: twins share it, and it tells
    // unnamed fields (name "") apart, which their names cannot.
    qint64 fieldId = 0;
    QString name;
    QString value;        // for combo and list: the chosen option's label
    bool checked = false; // check boxes and radio buttons: this widget is on
    // Box on the page as displayed, points, origin top-left, 0.01 pt steps.
    double l = 0, t = 0, r = 0, b = 0;
    double pw = 0, ph = 0; // displayed page size in points
    bool ro = false;       // read-only
    bool ml = false;       // multi-line
    bool pwd = false;      // password
    QStringList opts;      // combo and list: option labels

    // Not read-only, a kind we can edit, and more than 2 pt each way.
    bool fillable() const
    {
        return !ro && type != PdfFormFieldType::other && r - l > 2 && b - t > 2;
    }
    // "page:index", unique per widget.
    QString key() const { return QString::number(page) + QLatin1Char(':') + QString::number(index); }
};

} // namespace zuvo
