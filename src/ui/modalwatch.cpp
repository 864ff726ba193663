/*
 * Keeps two flags over a window's overlay: `open` for a visible child of a modal popup, `covering`
 * for one of a modal or dimming popup. setOverlay follows the overlay's children, watchChildren
 * follows each child's visibility, and both end in update, which recounts the flags and signals
 * only what changed.
 */
#include "modalwatch.h"

#include <algorithm>

namespace zuvo {

namespace {

// A popup's item lives in the overlay with the popup as its QObject parent.
bool isOpenModalPopup(const QQuickItem *item)
{
    // parent() is the QObject parent, the popup itself, not the parent item; inherits also matches
    // subclasses such as Dialog, Drawer and Menu.
    const QObject *popup = item->parent();
    return item->isVisible() && popup && popup->inherits("QQuickPopup") && popup->property("modal").toBool();
}

bool isOpenCoveringPopup(const QQuickItem *item)
{
    const QObject *popup = item->parent();
    return isOpenModalPopup(item)
           || (item->isVisible() && popup && popup->inherits("QQuickPopup") && popup->property("dim").toBool());
}

} // namespace

ModalWatch::ModalWatch(QObject *parent) : QObject(parent) {}

void ModalWatch::setOverlay(QQuickItem *overlay)
{
    if (m_overlay == overlay)
        return;
    disconnect(m_childrenWatch);
    m_overlay = overlay;
    if (m_overlay)
        m_childrenWatch = connect(m_overlay, &QQuickItem::childrenChanged, this, &ModalWatch::watchChildren);
    emit overlayChanged();
    watchChildren();
}

void ModalWatch::watchChildren()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_itemWatches))
        disconnect(watch);
    m_itemWatches.clear();
    if (m_overlay) {
        // Popup items stay in the overlay while closed; opening and closing
        // show and hide them.
        for (QQuickItem *child : m_overlay->childItems())
            m_itemWatches.append(connect(child, &QQuickItem::visibleChanged, this, &ModalWatch::update));
    }
    update();
}

void ModalWatch::update()
{
    bool open = false;
    bool covering = false;
    if (m_overlay) {
        const QList<QQuickItem *> children = m_overlay->childItems();
        open = std::any_of(children.begin(), children.end(), isOpenModalPopup);
        covering = std::any_of(children.begin(), children.end(), isOpenCoveringPopup);
    }
    // Covering is signalled first: when a modal dialog opens both go from false to true, and a
    // coveringChanged handler still reads open as false.
    if (covering != m_covering) {
        m_covering = covering;
        emit coveringChanged();
    }
    if (open == m_open)
        return;
    m_open = open;
    emit openChanged();
}

} // namespace zuvo
