#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QRectF>

namespace zuvo {

// The pages shown now and their rectangles on screen, one row per page in
// page order. A page that stays shown keeps its row (and so its overlay
// delegates); only its rectangle changes. Interface thread.
class PageOverlayModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PageRole = Qt::UserRole + 1, PageRectRole };
    struct Entry {
        int page = 0; // 1-based
        QRectF rect;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `entries` in page order.
    void update(const QList<Entry> &entries);
    const QList<Entry> &entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};

} // namespace zuvo
