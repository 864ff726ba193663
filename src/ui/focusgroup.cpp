/*
 * Treats the buttons under one container as a single Tab stop. A plain container's members are
 * found by walking its items depth first on every call. A ListView or GridView's members are
 * looked up by model index: the view is scrolled so the delegate exists, then the first button
 * inside it is taken. stop picks the member Tab enters on and memberFor the member a navigation
 * key reaches, both skipping hidden or disabled members; setCurrent clears the roamed index so Tab
 * returns to the new choice.
 */
#include "focusgroup.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace zuvo {
namespace {

bool isButton(const QQuickItem *item) { return item->inherits("QQuickAbstractButton"); }

bool canFocus(const QQuickItem *item) { return item && item->isVisible() && item->isEnabled(); }

// The first button at or under `item`, breadth first: a delegate's own.
QQuickItem *buttonIn(QQuickItem *item)
{
    // Breadth first: a button found ends the search, so the children of a button are never looked
    // into.
    QList<QQuickItem *> items{item};
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (isButton(items[i]))
            return items[i];
        items += items[i]->childItems();
    }
    return nullptr;
}

} // namespace

// m_container is null when the group is attached to something that is not an item; count then
// gives 0 and the lookups give null or -1.
FocusGroup::FocusGroup(QObject *container) : QObject(container), m_container(qobject_cast<QQuickItem *>(container)) {}

FocusGroup *FocusGroup::qmlAttachedProperties(QObject *object)
{
    return new FocusGroup(object);
}

FocusGroup *FocusGroup::of(const QQuickItem *item)
{
    if (!item || !isButton(item))
        return nullptr;
    // Only existing groups are looked up (the false argument creates none), and the nearest
    // ancestor wins, so a button inside nested groups belongs to the inner one.
    for (QQuickItem *above = item->parentItem(); above; above = above->parentItem()) {
        if (auto *group = qobject_cast<FocusGroup *>(qmlAttachedPropertiesObject<FocusGroup>(above, false)))
            return group;
    }
    return nullptr;
}

void FocusGroup::setCurrent(int index)
{
    if (m_current == index)
        return;
    m_current = index;
    // A new choice or page is where Tab comes back in.
    m_roamed = -1;
    emit currentChanged();
}

void FocusGroup::setSelects(bool selects)
{
    if (m_selects == selects)
        return;
    m_selects = selects;
    emit selectsChanged();
}

void FocusGroup::setFirst(int index)
{
    if (m_first == index)
        return;
    m_first = index;
    emit firstChanged();
}

bool FocusGroup::isView() const
{
    return m_container && m_container->inherits("QQuickItemView");
}

int FocusGroup::count() const
{
    if (!m_container)
        return 0;
    return isView() ? m_container->property("count").toInt() : int(buttons().size());
}

QList<QQuickItem *> FocusGroup::buttons() const
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> pending = m_container->childItems();
    // Depth first, so that nested rows keep their order.
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (isButton(item)) {
            found << item;
            continue;
        }
        // Children go in front of the rest: for a container holding Row{A, B} then C, the queue
        // becomes A, B, C and the members come out in that order.
        pending = item->childItems() + pending;
    }
    return found;
}

QQuickItem *FocusGroup::memberAt(int index)
{
    if (!m_container || index < 0 || index >= count())
        return nullptr;
    if (!isView()) {
        QQuickItem *member = buttons().value(index);
        return canFocus(member) ? member : nullptr;
    }
    // A list makes its delegates as it scrolls: bring this one in first.
    constexpr int contain = 4; // ItemView.Contain
    // itemAtIndex gives null for a delegate the view has not made, hence the scroll first.
    QMetaObject::invokeMethod(m_container, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, contain));
    QQuickItem *delegate = nullptr;
    QMetaObject::invokeMethod(m_container, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, delegate), Q_ARG(int, index));
    QQuickItem *member = delegate ? buttonIn(delegate) : nullptr;
    return canFocus(member) ? member : nullptr;
}

int FocusGroup::indexOf(const QQuickItem *member) const
{
    if (!member || !m_container || !isButton(member) || !m_container->isAncestorOf(member))
        return -1;
    if (!isView())
        return int(buttons().indexOf(member));
    const auto *content = m_container->property("contentItem").value<QQuickItem *>();
    const QQuickItem *delegate = member;
    // Climbs to the direct child of the view's contentItem, the delegate; a member outside it,
    // such as a header, climbs to null and gives -1.
    while (delegate && delegate->parentItem() != content)
        delegate = delegate->parentItem();
    return delegateIndex(delegate);
}

int FocusGroup::delegateIndex(const QQuickItem *delegate)
{
    if (!delegate)
        return -1;
    QVariant index = delegate->property("index"); // a required property
    if (!index.isValid()) {
        if (QQmlContext *context = qmlContext(delegate))
            index = context->contextProperty(QStringLiteral("index"));
    }
    return index.isValid() ? index.toInt() : -1;
}

QQuickItem *FocusGroup::stop()
{
    // With m_roamed at -1 this and the next call ask for the same index; when neither the roamed
    // nor the current member can take the focus, the first focusable one is used.
    if (QQuickItem *member = memberAt(m_roamed >= 0 ? m_roamed : m_current))
        return member;
    if (QQuickItem *member = memberAt(m_current))
        return member;
    for (int i = 0, n = count(); i < n; ++i) {
        if (QQuickItem *member = memberAt(i))
            return member;
    }
    return nullptr;
}

QQuickItem *FocusGroup::memberFor(const QQuickItem *member, int key)
{
    const int at = indexOf(member);
    const int n = count();
    if (at < 0)
        return nullptr;
    // There is no wrap-around: with five members, Right from index 3 when index 4 is disabled
    // tries 4, then stops at 5 and gives null; Left from 0 starts at -1 and gives null at once.
    int from = 0;
    int step = 1;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        from = at - 1;
        step = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        from = at + 1;
        break;
    case Qt::Key_Home:
        from = qBound(0, m_first, n - 1);
        break;
    case Qt::Key_End:
        from = n - 1;
        step = -1;
        break;
    default:
        return nullptr;
    }
    // Past members that cannot take the focus (hidden, disabled).
    for (int i = from; i >= 0 && i < n; i += step) {
        if (QQuickItem *found = memberAt(i))
            return found;
    }
    return nullptr;
}

} // namespace zuvo
