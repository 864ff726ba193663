#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// One page of a scan: the picked photo's file, its name (empty when it came
// without one) and the user's clockwise quarter turns (0..3).
struct ScanPage {
    QByteArray bytes;
    int quarterTurns = 0;
    QString name;
};

// The scan's pages in page order, for the tile grid. Roles: bytes,
// quarterTurns and position (1-based). A removal or a turn changes only the
// rows it touches, so the other tiles keep their decoded pictures.
// Interface thread.
class ScanPageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the scan screen's pages")
public:
    enum Role { BytesRole = Qt::UserRole + 1, QuarterTurnsRole, PositionRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ScanPage> &pages() const { return m_pages; }

    // One page per photo, at the end, unturned; `names` in the same order
    // (missing ones empty).
    void append(const QList<QByteArray> &photos, const QStringList &names = {});
    // False when `row` is outside the list.
    bool turn(int row);
    bool remove(int row);

private:
    QList<ScanPage> m_pages;
};

} // namespace zuvo
