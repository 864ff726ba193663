#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// One document of the merge list; the same document may stand in it twice.
struct MergeItem {
    QString name;
    QByteArray bytes;
    int pageCount = 0;
};

// The merge list the view binds to, in merge order. Roles: name, detail
// ("3 pages · 1.2 KB"), position (1-based) and rowKey (name-index-length,
// which keeps rows of equal name apart). Interface thread.
class MergeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the merge screen's list")
public:
    enum Role { NameRole = Qt::UserRole + 1, DetailRole, PositionRole, RowKeyRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<MergeItem> &items() const { return m_items; }
    int totalPages() const;

    void append(const QList<MergeItem> &items);
    // False when `row` is outside the list.
    bool remove(int row);
    // `to` counted without the moved row; false when nothing moved.
    bool move(int from, int to);
    // Texts follow the language.
    void retranslate();

private:
    QList<MergeItem> m_items;
};

} // namespace zuvo
