#pragma once

#include "features/viewer/domain/pdfformfield.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// The form of the document shown while the user fills it in: the widgets
// read from it, the bytes they were read from (the filled copy is made from
// these, not from the file as it may be on disk by then), the typed texts
// and whether anything changed since the last save.
//
// A field shown by several widgets keeps one value: editing one widget
// updates its twins. Texts stay apart from the fields' values until commit().
// One row per widget, in the order read. Interface thread.
class FormSession : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the viewer")
    Q_PROPERTY(bool dirty READ dirty NOTIFY dirtyChanged)
    Q_PROPERTY(bool hasFillable READ hasFillable CONSTANT)
public:
    enum Role {
        PageRole = Qt::UserRole + 1,
        KeyRole,      // "page:index"
        TypeRole,     // int, PdfFormFieldType
        ValueRole,
        CheckedRole,
        TextRole,     // the typed text of a text field
        OptionsRole,
        MultiLineRole,
        PasswordRole,
        FillableRole,
        RowRole,      // the row in this model, for the editors' calls
    };

    FormSession(QList<PdfFormField> fields, QByteArray bytes, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    static QHash<int, QByteArray> roles();

    const QList<PdfFormField> &fields() const { return m_fields; }
    const QByteArray &bytes() const { return m_bytes; }
    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty);
    bool hasFillable() const;
    // Rows of the fillable widgets of a 0-based page, in list order.
    QList<int> onPage(int page) const;

    // The text typed for a text field (its value until edited). Throws
    // std::logic_error for a row that is no text field.
    QString text(int row) const;

    // Editor input; rows that are not fillable, or of another kind, are ignored.
    Q_INVOKABLE void setText(int row, const QString &text);
    // A click on a check box (inverts it) or radio button (turns it on and the
    // other buttons of its group off; nothing when it is on already).
    Q_INVOKABLE void tap(int row);
    // Chooses an option of a combo or list by its label; unknown labels are ignored.
    Q_INVOKABLE void choose(int row, const QString &label);

    // Puts the typed texts into the text fields' values.
    void commit();

signals:
    void dirtyChanged();
    // Any change an editor made.
    void changed();

private:
    bool editable(int row, std::initializer_list<PdfFormFieldType> types) const;
    void changedRows(const QList<int> &rows, const QList<int> &roles);
    QList<int> twinsOf(int row) const;
    void edited();

    QList<PdfFormField> m_fields;
    QByteArray m_bytes;
    QHash<qint64, QString> m_texts; // by field, for every text field
    bool m_dirty = false;
};

} // namespace zuvo
