#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace zuvo {

// One named place the guided tour can point at: a key that a screen attaches
// to one of its views (TourAnchor.target in QML). At most one view carries
// it; the latest to attach wins. Interface thread.
class TourTarget : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("from TourTargets")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged)
public:
    TourTarget(QString label, QObject *parent = nullptr);

    QString label() const { return m_label; }
    QQuickItem *item() const { return m_item; }

    void carry(QQuickItem *item);
    // Lets go only when `item` is the current carrier, so a view leaving
    // late does not take the anchor from its successor.
    void release(const QQuickItem *item);

    // The carrier's box mapped into `space` (scene coordinates when null);
    // none when no view carries the anchor, or it is hidden, has no size or
    // is not on space's window.
    std::optional<QRectF> rectIn(const QQuickItem *space) const;

signals:
    void itemChanged();

private:
    QString m_label;
    QPointer<QQuickItem> m_item;
};

} // namespace zuvo
