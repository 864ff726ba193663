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
// `covering` also counts a modeless popup that dims what is behind it (the
// done dialog): a screen reader is kept to it as to a modal one.
// Interface thread.
class ModalWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool covering READ isCovering NOTIFY coveringChanged)
public:
    explicit ModalWatch(QObject *parent = nullptr);

    QQuickItem *overlay() const { return m_overlay; }
    void setOverlay(QQuickItem *overlay);
    bool isOpen() const { return m_open; }
    bool isCovering() const { return m_covering; }

signals:
    void overlayChanged();
    void openChanged();
    void coveringChanged();

private:
    void watchChildren();
    void update();

    QPointer<QQuickItem> m_overlay;
    QMetaObject::Connection m_childrenWatch;
    QList<QMetaObject::Connection> m_itemWatches;
    bool m_open = false;
    bool m_covering = false;
};

} // namespace zuvo
