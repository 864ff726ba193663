#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// Whether a modal popup (a dialog, a sheet) is open in a window's overlay.
// A layer drawn above the popups could not be clicked while one is open (the
// popup takes every press outside it), so such a layer waits on this:
//
//   ModalWatch { id: modals; overlay: Overlay.overlay }
//   visible: shown && !modals.open
//
// Interface thread.
class ModalWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    explicit ModalWatch(QObject *parent = nullptr);

    QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *overlay);
    bool isOpen() const { return m_open; }

signals:
    void overlayChanged();
    void openChanged();

private:
    void watchChildren();
    void update();

    QPointer<QQuickItem> m_overlay;
    QMetaObject::Connection m_childrenWatch;
    QList<QMetaObject::Connection> m_itemWatches;
    bool m_open = false;
};

} // namespace zuvo
