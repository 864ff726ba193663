#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace zuvo::pdf {

class EngineDocument;

enum class FormWidgetKind { text, checkbox, radio, combo, list, other };

// One widget annotation of an interactive form, as a page shows it.
struct FormWidget {
    int page = 0;  // 0-based
    int index = 0; // position in the page's /Annots array (every subtype counts)
    FormWidgetKind kind = FormWidgetKind::other;
    // The object number of the field the widget belongs to: twins of one
    // field (a radio group, a field shown on two pages) share it; unnamed
    // fields are told apart by it. Unique per widget when the field is not
    // an indirect object.
    qint64 field = 0;
    QString name;     // full name, "" when the field has none
    QString value;    // text, the chosen option's label, or the button's state
    bool checked = false;
    QRectF box;       // displayed page (after /Rotate), points, origin top-left, 0.01 pt steps
    QSizeF pageSize;  // displayed page size in points, unrounded
    int flags = 0;    // the field's /Ff, inherited
    QStringList options; // labels of a combo or list, in the document's order
};

// What to put into one widget's field.
struct FormFill {
    int page = 0;
    int index = 0;
    FormWidgetKind kind = FormWidgetKind::other;
    QString value;        // text, or the label of the option to choose
    bool checked = false; // check boxes and radio buttons
};

// The widgets of every page, in page order and /Annots order. A page that
// cannot be loaded gives none. Calling thread must own the document's
// context. Throws EngineError (NeedsPassword for a locked document).
QList<FormWidget> readFormWidgets(const EngineDocument &doc);

// Applies the fills to the document and writes a full (not incremental)
// copy without security handler (the engine's encrypted save mangles empty
// AES streams); the document itself keeps the changes. Each field is set once: the
// first fill of a field wins, except that a radio group takes the fill that
// checks one of its buttons. Fills that name no widget of their kind, and
// options that match no label, change nothing. Appearances of every widget
// on the pages named are regenerated. Throws EngineError.
QByteArray fillForm(const EngineDocument &doc, const QList<FormFill> &fills);

} // namespace zuvo::pdf
