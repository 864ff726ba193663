#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zuvo {

// One image of the converter's list. The id never changes and is never
// reused while the screen lives, so work that ends later finds its entry
// even after others were removed.
struct ConverterEntry {
    int id = 0;
    QString name;      // display file name with its extension
    QByteArray bytes;  // the file's content, replaced by a quick edit
    QSize size;        // pixel size from the header; invalid when unreadable
    bool selected = true;
    std::optional<qint64> outputSize; // bytes of the last successful conversion
};

// The converter's list as a model for the view. Interface thread.
class ConverterImages : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        EntryIdRole = Qt::UserRole + 1,
        NameRole,
        BytesRole,
        DetailRole,     // "1.2 MB  ·  4000 × 3000"
        SelectedRole,
        ResultRole,     // "Result: 310 KB · " or "" before a conversion
        DeltaRole,      // "74% smaller" / "12% larger"
        LargerRole,     // the output came out larger
    };

    explicit ConverterImages(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ConverterEntry> &entries() const { return m_entries; }
    // Gives each a fresh id and appends them in one step.
    void append(QList<ConverterEntry> entries);
    // Null when no entry has the id (it was removed).
    const ConverterEntry *find(int id) const;
    // Changes the entry with `id`, if any, and tells the view which roles
    // moved (all when none are named: a new picture is decoded again).
    template <typename Change> bool change(int id, Change change, const QList<int> &roles = {})
    {
        const int row = rowOf(id);
        if (row < 0)
            return false;
        change(m_entries[row]);
        const QModelIndex at = index(row);
        emit dataChanged(at, at, roles);
        return true;
    }
    void remove(int id);
    void clear();
    // Every row again: the texts follow the language.
    void refreshTexts();

private:
    int rowOf(int id) const;

    QList<ConverterEntry> m_entries;
    int m_nextId = 1;
};

// "74% smaller" and its sign for an entry: p = (bytes - output) / bytes x 100,
// rounded; 0 for an entry without bytes. Negative means larger.
int percentSmaller(qint64 inputSize, qint64 outputSize);

} // namespace zuvo
