#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// One page of the result: a page of the loaded document (1-based) and the
// clockwise quarter turns (0 to 3) added to its own rotation.
struct PageSlot {
    int page = 1;
    int quarterTurns = 0;

    friend bool operator==(const PageSlot &, const PageSlot &) = default;
};

// The pages of an organized document in their new order, for a grid to
// show. Each change is one model signal, so the grid keeps the tiles it can.
// Out-of-range indexes change nothing. Interface thread.
class PageSlotModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the organize screen")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { PageRole = Qt::UserRole + 1, QuarterTurnsRole };

    explicit PageSlotModel(QObject *parent = nullptr);

    // Pages 1 to `pageCount` in order, unturned.
    void resetTo(int pageCount);
    // Removes the slot at `from` and inserts it at `to`: the moved page takes
    // the place of the one it was dropped on. False when nothing moved.
    bool move(int from, int to);
    // Adds `turns` quarter turns (taken modulo 4) to one slot, or to all.
    bool turn(int index, int turns);
    void turnAll(int turns);
    bool remove(int index);

    const QList<PageSlot> &pageSlots() const { return m_slots; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<PageSlot> m_slots;
};

} // namespace zuvo
