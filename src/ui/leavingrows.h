#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <chrono>

namespace zuvo {

// Rows removed while they held the keys, kept a moment past their removal.
// A screen reader that speaks the next focus asks about the control the keys
// were on (Orca 43 reads its place in the tree), and says nothing at all when
// that control is gone. The list's own deletion of a kept row (its
// deleteLater) waits out `grace`: meanwhile the row is hidden where it was,
// no list holds it, and its accessible node still answers. Interface thread.
class LeavingRows : public QObject {
    Q_OBJECT
public:
    explicit LeavingRows(QObject *parent = nullptr);
    ~LeavingRows() override;

    void keep(QObject *row);
    // How long a row outlives its removal.
    void setGrace(std::chrono::milliseconds grace) { m_grace = grace; }
    std::chrono::milliseconds grace() const { return m_grace; }
    // The rows whose deletion waits.
    int waiting() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kept {
        QPointer<QObject> row;
        QPointer<QQuickItem> under; // the item it was in
        bool deleteAsked = false;
    };
    void release(QObject *row);

    QList<Kept> m_rows;
    std::chrono::milliseconds m_grace{5000};
};

} // namespace zuvo
