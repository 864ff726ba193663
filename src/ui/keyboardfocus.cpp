#include "keyboardfocus.h"

#include "focusgroup.h"
#include "leavingrows.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointerEvent>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace zuvo {
namespace {

bool isFlickable(const QQuickItem *item) { return item->inherits("QQuickFlickable"); }

// The item of the dialog that holds `item`, or null. Qt keeps Tab inside a
// modal one only; every dialog of the app promises it, modeless ones too.
QQuickItem *dialogItemOf(QQuickItem *item)
{
    QQuickItem *found = nullptr;
    for (; item; item = item->parentItem())
        if (QObject *owner = item->parent(); owner && owner->inherits("QQuickDialog"))
            found = item; // the outermost: the popup's own item
    return found;
}

// A page, a screen or a modal layer (a FocusScope), or a popup: what holds
// a control's keys as one.
bool isScope(const QQuickItem *item)
{
    return item->inherits("QQuickFocusScope") || item->inherits("QQuickPopupItem");
}

// The control's own corner radius, read from its background where it has one.
qreal radiusOf(const QQuickItem *item)
{
    const auto *background = item->property("background").value<QQuickItem *>();
    const QVariant radius = background ? background->property("radius") : item->property("radius");
    return radius.isValid() ? radius.toReal() : 8;
}

// The stop after `from` that the keys may take by themselves: Tab's next
// stop, past the controls that discard the user's work; null when every
// stop discards or there is none.
QQuickItem *nextRest(QQuickItem *from, QQuickItem *fence)
{
    QQuickItem *first = nullptr;
    QQuickItem *next = KeyboardFocus::nextStop(from, true, fence);
    // The chain wraps: once round comes back to the first one passed over.
    for (int i = 0; next && next != first && i < 500; ++i) {
        if (!KeyboardFocus::discards(next))
            return next;
        if (!first)
            first = next;
        next = KeyboardFocus::nextStop(next, true, fence);
    }
    return nullptr;
}

// The control a pop-up's item stands for: the one its menu opened from
// (the popup's parent item), else `item` itself.
QQuickItem *ownerOf(QQuickItem *item)
{
    for (QQuickItem *above = item; above; above = above->parentItem())
        if (above->inherits("QQuickPopupItem")) {
            QObject *popup = above->parent();
            auto *opener = popup ? popup->property("parent").value<QQuickItem *>() : nullptr;
            return opener ? ownerOf(opener) : item;
        }
    return item;
}

// The rows a list shows: a Repeater's or a view's model, when it is an item
// model (rows of a script array are no list a user edits).
QAbstractItemModel *rowModelOf(const QQuickItem *list)
{
    return qobject_cast<QAbstractItemModel *>(list->property("model").value<QObject *>());
}

bool isView(const QQuickItem *item) { return item->inherits("QQuickItemView"); }

int rowCountOf(const QQuickItem *list) { return list->property("count").toInt(); }

// The delegate at `index` of a Repeater or a view (a view lays its pending
// changes out and makes it first), or null.
QQuickItem *rowAt(QQuickItem *list, int index)
{
    if (index < 0 || index >= rowCountOf(list))
        return nullptr;
    QQuickItem *row = nullptr;
    if (isView(list)) {
        QMetaObject::invokeMethod(list, "forceLayout");
        constexpr int contain = 4; // ItemView.Contain
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, contain));
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    } else {
        QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    }
    return row;
}

// The innermost list row that holds `item`: its delegate and the list
// (a Repeater beside it, or the view whose content item holds it).
std::pair<QQuickItem *, QQuickItem *> rowOf(QQuickItem *item)
{
    for (QQuickItem *row = item; row && row->parentItem(); row = row->parentItem()) {
        QQuickItem *parent = row->parentItem();
        QQuickItem *view = parent->parentItem();
        if (view && isView(view) && view->property("contentItem").value<QQuickItem *>() == parent) {
            if (rowModelOf(view))
                return {view, row};
            continue;
        }
        const int index = FocusGroup::delegateIndex(row);
        for (QQuickItem *sibling : parent->childItems())
            if (sibling->inherits("QQuickRepeater") && rowModelOf(sibling) && rowAt(sibling, index) == row)
                return {sibling, row};
    }
    return {nullptr, nullptr};
}

// The child positions from `row` down to `item`.
QList<int> pathTo(const QQuickItem *row, const QQuickItem *item)
{
    QList<int> path;
    for (; item && item != row; item = item->parentItem())
        path.prepend(int(item->parentItem()->childItems().indexOf(item)));
    return path;
}

QQuickItem *followPath(QQuickItem *row, const QList<int> &path)
{
    for (int at : path) {
        const QList<QQuickItem *> children = row ? row->childItems() : QList<QQuickItem *>{};
        row = children.value(at);
    }
    return row;
}

// The delegate at `index` of a Repeater, or null.
QQuickItem *madeRowAt(QQuickItem *repeater, int index)
{
    if (index < 0 || index >= rowCountOf(repeater))
        return nullptr;
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
    return row;
}

// The control at `path` of `row` when it is of class `kind` and can take
// the keys, else the row's first control; null when it has none.
QQuickItem *sameControlOf(QQuickItem *row, const QList<int> &path, const QByteArray &kind)
{
    QQuickItem *same = followPath(row, path);
    if (same && same->metaObject()->className() == kind && KeyboardFocus::isShown(same) && same->isEnabled())
        return same;
    return KeyboardFocus::nextStop(row, true, row);
}

// The scope that holds a control's keys as one (see rehomeFrom).
QQuickItem *scopeOf(QQuickItem *item)
{
    if (QQuickItem *dialog = dialogItemOf(item))
        return dialog;
    for (QQuickItem *above = item->parentItem(); above; above = above->parentItem())
        if (isScope(above))
            return above;
    return item->window() ? item->window()->contentItem() : nullptr;
}

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent), m_leaving(new LeavingRows(this)) {}

void KeyboardFocus::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
        connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocus::focusMoved);
        connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardFocus::watchFocused);
        // Scrolling and layout move the control without telling us: follow each frame.
        connect(m_window, &QQuickWindow::afterAnimating, this, &KeyboardFocus::updateRing);
        // After the frame's layout: a view shown by the same change has made its rows.
        connect(m_window, &QQuickWindow::afterAnimating, this, &KeyboardFocus::checkFocused);
    }
    emit windowChanged();
}

void KeyboardFocus::setRingParent(QQuickItem *parent)
{
    if (m_ringParent == parent)
        return;
    m_ringParent = parent;
    updateRing();
}

void KeyboardFocus::setFence(QQuickItem *fence)
{
    if (m_fence == fence)
        return;
    m_fence = fence;
    emit fenceChanged();
}

QQuickItem *KeyboardFocus::nextStop(QQuickItem *from, bool forward, QQuickItem *fence)
{
    QQuickItem *start = fence && !(from && fence->isAncestorOf(from)) ? fence : from;
    if (!start)
        return nullptr;
    // A group is left in one step: its other members are passed over.
    const FocusGroup *own = FocusGroup::of(from);
    const QQuickItem *passed = own ? own->container() : nullptr;
    QQuickItem *item = start;
    const QQuickItem *first = nullptr;
    // The chain runs through the whole window and wraps (past a hidden
    // `start` too, which it never returns); a bound keeps a broken chain
    // from looping.
    for (int i = 0; i < 2000; ++i) {
        item = item->nextItemInFocusChain(forward);
        if (!item || item == start || item == first)
            break;
        if (!first)
            first = item;
        if ((passed && passed->isAncestorOf(item)) || (fence && !fence->isAncestorOf(item)))
            continue;
        // Qt's chain takes a fully transparent control for a shown one.
        if (!item->activeFocusOnTab() || !isShown(item) || !item->isEnabled())
            continue;
        // Into a group: onto its stop, wherever the chain came in.
        if (FocusGroup *group = FocusGroup::of(item)) {
            if (QQuickItem *stop = group->stop())
                return stop;
        }
        return item;
    }
    return nullptr;
}

bool KeyboardFocus::isShown(const QQuickItem *item)
{
    if (!item || !item->isVisible())
        return false;
    for (; item; item = item->parentItem())
        if (qFuzzyIsNull(item->opacity()))
            return false;
    return true;
}

bool KeyboardFocus::discards(const QQuickItem *item)
{
    // The attached object is the item's child (qmlAttachedProperties): read
    // it there, not through the type registry of an engine.
    const auto *mark = item ? item->findChild<KeyboardFocusMark *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return mark && mark->discards();
}

QQuickItem *KeyboardFocus::rehomeFrom(QQuickItem *lost, QQuickItem *fence)
{
    if (!lost || !lost->window())
        return nullptr;
    for (QQuickItem *above = lost->parentItem(); above; above = above->parentItem())
        if (isScope(above) && !isShown(above))
            return nullptr;
    QQuickItem *scope = nullptr;
    if (fence && fence->isAncestorOf(lost))
        scope = fence;
    else if (QQuickItem *dialog = dialogItemOf(lost))
        scope = dialog;
    for (QQuickItem *above = lost->parentItem(); !scope && above; above = above->parentItem())
        if (isScope(above))
            scope = above;
    if (!scope)
        scope = lost->window()->contentItem();
    // A member of a list or a row of choices: the group's own stop first.
    if (FocusGroup *group = FocusGroup::of(lost)) {
        if (QQuickItem *stop = group->stop(); stop && stop != lost && isShown(stop) && !discards(stop))
            return stop;
    }
    // From the outermost hidden item: Qt's chain, started inside a hidden
    // branch, climbs out of it to the start of the window.
    QQuickItem *from = lost;
    while (from->parentItem() && from->parentItem() != scope && !from->parentItem()->isVisible())
        from = from->parentItem();
    if (QQuickItem *next = nextRest(from, scope); next && next != lost)
        return next;
    QQuickItem *landing = landingOf(scope);
    return landing != lost && !discards(landing) ? landing : nullptr;
}

QQuickItem *KeyboardFocus::rowNeighbour(QQuickItem *list, int index, const QList<int> &path, const QByteArray &kind)
{
    if (!list || !list->window())
        return nullptr;
    const int count = rowCountOf(list);
    if (QQuickItem *row = rowAt(list, qMin(index, count - 1)))
        if (QQuickItem *control = sameControlOf(row, path, kind))
            return control;
    if (QQuickItem *named = namedLanding(list); named && isShown(named) && named->isEnabled())
        return named;
    QQuickItem *scope = scopeOf(list);
    if (QQuickItem *next = nextRest(list, scope))
        return next;
    return landingOf(scope);
}

bool KeyboardFocus::actsOnEnter(const QQuickItem *item)
{
    return item && item->inherits("QQuickAbstractButton") && item->isEnabled();
}

QQuickItem *KeyboardFocus::namedLanding(const QQuickItem *screen)
{
    auto *landing = screen ? screen->property("landing").value<QQuickItem *>() : nullptr;
    return landing && landing->isVisible() ? landing : nullptr;
}

QQuickItem *KeyboardFocus::landingOf(QQuickItem *page)
{
    // Visible, not shown: a page lands while it fades in from nothing.
    if (!page || !page->isVisible())
        return nullptr;
    if (QQuickItem *named = namedLanding(page))
        return named;
    // Depth first in the order of the item tree, which is the order of reading.
    // A heading scrolled out of the window is passed over for the first one
    // in it (land scrolls a landing outside it in).
    QQuickItem *outside = nullptr;
    QList<QQuickItem *> stack = page->childItems();
    std::reverse(stack.begin(), stack.end());
    while (!stack.isEmpty()) {
        QQuickItem *item = stack.takeLast();
        if (!item->isVisible())
            continue;
        if (QQuickItem *named = namedLanding(item))
            return named;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
        if (node && node->role() == QAccessible::Heading) {
            if (isInView(item, page))
                return item;
            outside = outside ? outside : item;
            continue;
        }
        const QList<QQuickItem *> children = item->childItems();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack << *child;
    }
    QQuickItem *control = nextRest(page, page);
    return control && (isInView(control, page) || !outside) ? control : outside;
}

bool KeyboardFocus::isInView(const QQuickItem *item, const QQuickItem *within)
{
    if (!item || !item->window())
        return false;
    const auto sceneBox = [](const QQuickItem *of) { return of->mapRectToScene(QRectF(0, 0, of->width(), of->height())); };
    const QQuickWindow *window = item->window();
    QRectF box = sceneBox(item) & (within ? sceneBox(within) : QRectF(0, 0, window->width(), window->height()));
    for (const QQuickItem *above = item->parentItem(); above && above != within && !box.isEmpty();
         above = above->parentItem())
        if (above->clip())
            box &= sceneBox(above);
    return !box.isEmpty();
}

namespace {

// The landing a window still waits for; one per window, so a landing asked
// in one window never replaces or takes another's.
class PendingLanding : public QObject {
public:
    using QObject::QObject;

    static PendingLanding &of(QWindow *window)
    {
        for (QObject *child : window->children())
            if (auto *pending = dynamic_cast<PendingLanding *>(child))
                return *pending;
        return *new PendingLanding(window);
    }

    void wait(QQuickItem *item)
    {
        disconnectAll();
        m_waiting = item;
        // The change that asks for the landing may show the item only after
        // the request: a control it hides keeps the focus meanwhile, and the
        // window hands it back on activation.
        m_activation = connect(static_cast<QWindow *>(parent()), &QWindow::activeChanged, this, [this] { focus(); });
        m_shown = connect(item, &QQuickItem::visibleChanged, this, [this] { focus(); });
        focus();
    }

private:
    void focus()
    {
        if (!m_waiting || m_waiting->window() != parent() || !m_waiting->window()->isActive() || !m_waiting->isVisible())
            return;
        disconnectAll();
        QQuickItem *item = std::exchange(m_waiting, nullptr);
        item->forceActiveFocus(Qt::OtherFocusReason);
        // A reader reads where the user is only when it is in the window.
        if (!KeyboardFocus::isInView(item))
            KeyboardFocus::scrollIntoView(item);
    }
    void disconnectAll()
    {
        disconnect(m_activation);
        disconnect(m_shown);
    }

    QPointer<QQuickItem> m_waiting;
    QMetaObject::Connection m_activation;
    QMetaObject::Connection m_shown;
};

} // namespace

void KeyboardFocus::land(QQuickItem *item)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return;
    // A page under a modal layer (first-run pages, tour) does not take the
    // keys from it: the layer lands on the page when it goes.
    if (auto *keys = window->findChild<KeyboardFocus *>(); keys && keys->m_fence && keys->m_fence->isVisible()
        && keys->m_fence != item && !keys->m_fence->isAncestorOf(item))
        return;
    PendingLanding::of(window).wait(item);
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (tab)
            m_fromKeyboard = true;
        if (tab && m_window && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier
            && tabbed(key->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier)))
            return true;
        if (modifiers == Qt::NoModifier && walked(key->key()))
            return true;
        if (enter && modifiers == Qt::NoModifier && m_window && actsOnEnter(m_window->activeFocusItem())) {
            // Buttons of the controls act on Space only; Enter acts as Space does.
            if (!key->isAutoRepeat())
                click(m_window->activeFocusItem());
            return true;
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_window
            && actsOnEnter(m_window->activeFocusItem()))
            return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (m_fromKeyboard) {
            m_fromKeyboard = false;
            focusMoved();
        }
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
        clickedInGroup(static_cast<QPointerEvent *>(event));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool KeyboardFocus::tabbed(bool forward)
{
    QQuickItem *from = m_window->activeFocusItem();
    const bool fenced = m_fence && m_fence->isVisible();
    QQuickItem *dialog = fenced ? nullptr : dialogItemOf(from);
    if (!fenced) {
        if (!from)
            return false;
        // Between plain controls the window's own chain goes on (and a
        // screen's own KeyNavigation); only a group, leaving a dialog, or a
        // control the chain takes for shown under a transparent item needs more.
        if (from->activeFocusOnTab() && !FocusGroup::of(from)) {
            QQuickItem *next = from->nextItemInFocusChain(forward);
            if (!next || (!FocusGroup::of(next) && isShown(next) && (!dialog || dialog->isAncestorOf(next))))
                return false;
        }
    }
    // A modal layer or a dialog keeps the focus: nothing behind it can be
    // reached. From a page that holds the focus, Tab goes on from the page
    // itself (its first control), not from where the window's own search starts.
    QQuickItem *next = nextStop(from, forward, fenced ? m_fence.data() : dialog);
    if (next && next != from)
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool KeyboardFocus::walked(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down
        && key != Qt::Key_Home && key != Qt::Key_End)
        return false;
    QQuickItem *from = m_window ? m_window->activeFocusItem() : nullptr;
    FocusGroup *group = FocusGroup::of(from);
    if (!group)
        return false;
    QQuickItem *to = group->memberFor(from, key);
    if (!to || to == from)
        return true; // at an end the key stays with the group
    const int index = group->indexOf(to);
    group->setRoamed(index);
    m_fromKeyboard = true;
    const bool back = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Home;
    to->forceActiveFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // A row of choices chooses as the focus moves, as radio buttons and tabs do.
    if (group->selects() && index != group->current())
        click(to);
    return true;
}

void KeyboardFocus::clickedInGroup(const QPointerEvent *release)
{
    if (release->points().size() != 1)
        return;
    const QEventPoint &point = release->points().first();
    // Seen before the release is delivered: the grabber is the button the
    // press went to, or a view that took it over for a drag (no click then).
    auto *member = qobject_cast<QQuickItem *>(release->exclusiveGrabber(point));
    FocusGroup *group = FocusGroup::of(member);
    if (!group || !member->isVisible() || !member->isEnabled()
        || !member->contains(member->mapFromScene(point.scenePosition())))
        return;
    group->setRoamed(group->indexOf(member));
    member->forceActiveFocus(Qt::MouseFocusReason);
}

void KeyboardFocus::click(QQuickItem *button)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QPointer<QQuickItem> still(button); // a click may close its page
    QCoreApplication::sendEvent(button, &press);
    if (still)
        QCoreApplication::sendEvent(still, &release);
}

void KeyboardFocus::focusMoved()
{
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    // Only what Tab can reach gets the ring: a page or a view that holds
    // focus for its keys is no control.
    QQuickItem *target = m_fromKeyboard && item && item->activeFocusOnTab() ? item : nullptr;
    if (target)
        scrollIntoView(target);
    if (m_target != target) {
        m_target = target;
        emit targetChanged();
    }
    updateRing();
}

void KeyboardFocus::watchFocused()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr;
    if (item && item->activeFocusOnTab()) {
        if (item != m_lastControl && discards(item))
            m_cameFrom = m_lastControl;
        m_lastControl = item;
    }
    followRow(item);
    const auto queue = [this] {
        m_checkQueued = true;
        if (m_window)
            m_window->update(); // the check runs with the next frame
    };
    // A focused control that was hidden or disabled while the window was
    // inactive gets the keys back on activation: checked as any other.
    queue();
    if (!item)
        return;
    // An ancestor hidden reaches the item as its own visibleChanged; a
    // disabled control has already handed its focus to its scope.
    m_watches << connect(item, &QQuickItem::visibleChanged, this, queue);
    for (QQuickItem *above = item; above; above = above->parentItem())
        m_watches << connect(above, &QQuickItem::opacityChanged, this, queue);
}

void KeyboardFocus::followRow(QQuickItem *item)
{
    // The list that holds a removed row's keys meanwhile is no row of its own.
    if (item && item == m_holder)
        return;
    const auto [list, row] = item ? rowOf(ownerOf(item)) : std::pair<QQuickItem *, QQuickItem *>{};
    // Within one row the keys may go from the row to its Remove: the
    // neighbour takes the control they are on now.
    m_rowPath = row ? pathTo(row, ownerOf(item)) : QList<int>{};
    m_rowKind = row ? QByteArray(ownerOf(item)->metaObject()->className()) : QByteArray();
    if (list == m_rowList && row == m_row && row)
        return;
    disconnect(m_rowWatch);
    m_rowList = list;
    m_row = row;
    if (row)
        m_rowWatch = connect(rowModelOf(list), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                             [this](const QModelIndex &parent, int first, int last) {
                                 if (!parent.isValid())
                                     rowsLeaving(first, last);
                             });
}

void KeyboardFocus::rowsLeaving(int first, int last)
{
    const int index = FocusGroup::delegateIndex(m_row);
    if (!m_rowList || !m_window || index < first || index > last)
        return;
    // A page leaving the router's stack is no row: what goes with it (its
    // screen's work) must not outlive it.
    if (!isScope(m_row))
        m_leaving->keep(m_row);
    // The keys move before the row goes, and the row outlives its removal a
    // moment: a reader whose last focus was destroyed says nothing of the
    // next one (Orca 43). To the neighbour
    // itself where it is made (the row after, else the one before), else
    // onto the list until it has settled. A view's delegates may be laid
    // out anew by the change, so its rows are waited for.
    QQuickItem *neighbour = nullptr;
    if (!isView(m_rowList)) {
        neighbour = madeRowAt(m_rowList, last + 1);
        neighbour = neighbour ? neighbour : madeRowAt(m_rowList, first - 1);
    }
    if (QQuickItem *control = neighbour ? sameControlOf(neighbour, m_rowPath, m_rowKind) : nullptr) {
        control->forceActiveFocus(m_fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
        return;
    }
    m_removedFrom = m_rowList;
    m_removedAt = first;
    m_removedPath = m_rowPath;
    m_removedKind = m_rowKind;
    m_holder = isView(m_rowList) ? m_rowList.data() : m_rowList->parentItem();
    // A view is a focus scope: it takes the keys itself only once its row
    // has let them go.
    if (QQuickItem *focused = m_window->activeFocusItem())
        focused->setFocus(false);
    if (m_window->activeFocusItem() != m_holder)
        m_holder->forceActiveFocus(Qt::OtherFocusReason);
    m_window->update(); // landed with the next frame, once the list has settled
}

void KeyboardFocus::landAfterRemoval()
{
    QPointer<QQuickItem> list = std::exchange(m_removedFrom, nullptr);
    QPointer<QQuickItem> holder = std::exchange(m_holder, nullptr);
    // Unless the keys went elsewhere meanwhile (a dialog, a page that opened).
    if (!list || !holder || !m_window || m_window->activeFocusItem() != holder)
        return;
    if (QQuickItem *to = rowNeighbour(list, m_removedAt, m_removedPath, m_removedKind))
        to->forceActiveFocus(m_fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void KeyboardFocus::checkFocused()
{
    if (m_removedFrom) {
        landAfterRemoval();
        return;
    }
    if (!m_checkQueued || !m_window)
        return;
    m_checkQueued = false;
    QQuickItem *item = m_window->activeFocusItem();
    if (!item)
        return; // an inactive window: checked again when it has the keys
    QQuickItem *lost = nullptr;
    if (item->activeFocusOnTab() && (!isShown(item) || !item->isEnabled()))
        lost = item;
    else if (m_lastControl && m_lastControl != item && m_lastControl->hasFocus() && item->isAncestorOf(m_lastControl)
             && (!isShown(m_lastControl) || !m_lastControl->isEnabled()))
        lost = m_lastControl; // disabled, or hidden after it: its scope holds the keys
    if (!lost)
        return;
    QQuickItem *fence = m_fence && m_fence->isVisible() ? m_fence.data() : nullptr;
    // A control that discards (Cancel) and goes once used hands the keys
    // back to the control they came to it from: the work's own action.
    QQuickItem *back = discards(lost) ? m_cameFrom.data() : nullptr;
    const bool backFits = back && back != lost && back->window() == m_window && back->activeFocusOnTab()
                          && isShown(back) && back->isEnabled() && !discards(back)
                          && (!fence || fence->isAncestorOf(back)) && dialogItemOf(back) == dialogItemOf(lost);
    QQuickItem *to = backFits ? back : rehomeFrom(lost, fence);
    if (!to)
        return;
    // The ring follows only when the keys had it there.
    to->forceActiveFocus(m_fromKeyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void KeyboardFocus::updateRing()
{
    QRectF ring;
    qreal radius = 0;
    if (m_target && m_ringParent && m_target->isVisible()) {
        ring = m_target->mapRectToItem(m_ringParent, QRectF(0, 0, m_target->width(), m_target->height()));
        radius = radiusOf(m_target) * (m_target->width() > 0 ? ring.width() / m_target->width() : 1);
    }
    if (ring != m_ring || radius != m_ringRadius) {
        m_ring = ring;
        m_ringRadius = radius;
        emit ringChanged();
    }
}

void KeyboardFocus::scrollIntoView(QQuickItem *item)
{
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!isFlickable(view) || !view->property("interactive").toBool())
            continue;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        if (!content)
            continue;
        const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        // Rows that scroll sideways (the editor's tools on a narrow window) too.
        scrollAxis(view, "contentY", "originY", "contentHeight", view->height(), box.top(), box.bottom());
        scrollAxis(view, "contentX", "originX", "contentWidth", view->width(), box.left(), box.right());
        item = view; // an outer view may need to move too
    }
}

void KeyboardFocus::scrollAxis(QQuickItem *view, const char *position, const char *origin, const char *extent,
                               qreal size, qreal from, qreal to)
{
    const qreal now = view->property(position).toReal();
    const qreal first = view->property(origin).toReal();
    const qreal last = first + qMax(0.0, view->property(extent).toReal() - size);
    qreal at = now;
    if (from < now + 8)
        at = from - 8;
    else if (to > now + size - 8)
        at = to - size + 8;
    at = qBound(first, at, last);
    if (!qFuzzyCompare(at + 1, now + 1))
        view->setProperty(position, at);
}

} // namespace zuvo
