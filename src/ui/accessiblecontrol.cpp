#include "accessiblecontrol.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaMethod>

namespace zuvo {
namespace {

bool isControl(const QObject *object)
{
    return object->inherits("QQuickControl") || object->inherits("QQuickTextInput")
           || object->inherits("QQuickTextEdit");
}

// An item that can be hidden from readers while a modal layer covers it.
bool mayBeHidden(const QObject *object) { return object->metaObject()->indexOfProperty("readerHidden") >= 0; }

QObject *wrapping = nullptr; // the item whose Qt Quick interface is being made

QAccessibleInterface *controlFactory(const QString &className, QObject *object)
{
    // Asked once per class of the item's hierarchy: answer at its own class only.
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || object == wrapping || className != QLatin1String(object->metaObject()->className())
        || !(isControl(object) || mayBeHidden(object)))
        return nullptr;
    // Qt Quick's factory answers at the QQuickItem level, after ours: ask
    // for its interface while ours stands aside.
    wrapping = object;
    QAccessibleInterface *inner = QAccessible::queryAccessibleInterface(object);
    wrapping = nullptr;
    if (!inner)
        return nullptr; // an item Qt Quick keeps out of the tree
    return new AccessibleControl(item, inner);
}

} // namespace

void AccessibleControl::install()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(controlFactory);
    installed = true;
}

AccessibleControl::AccessibleControl(QQuickItem *item, QAccessibleInterface *inner)
    : m_item(item), m_inner(inner), m_innerId(QAccessible::uniqueId(inner))
{
}

AccessibleControl::~AccessibleControl()
{
    // Qt's cache holds the inner interface too; it goes with this one
    // (a no-op when the cache already dropped it).
    QAccessible::deleteAccessibleInterface(m_innerId);
}

bool AccessibleControl::isValid() const { return m_item && m_inner->isValid(); }
QObject *AccessibleControl::object() const { return m_item; }
QWindow *AccessibleControl::window() const { return m_inner->window(); }
QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
AccessibleControl::relations(QAccessible::Relation match) const
{
    return m_inner->relations(match);
}
QAccessibleInterface *AccessibleControl::focusChild() const { return m_inner->focusChild(); }
QAccessibleInterface *AccessibleControl::childAt(int x, int y) const
{
    return isHidden() ? nullptr : m_inner->childAt(x, y);
}
QAccessibleInterface *AccessibleControl::parent() const { return m_inner->parent(); }
QAccessibleInterface *AccessibleControl::child(int index) const { return isHidden() ? nullptr : m_inner->child(index); }
int AccessibleControl::childCount() const { return isHidden() ? 0 : m_inner->childCount(); }
int AccessibleControl::indexOfChild(const QAccessibleInterface *child) const { return m_inner->indexOfChild(child); }
QString AccessibleControl::text(QAccessible::Text t) const
{
    const QString text = m_inner->text(t);
    if (t != QAccessible::Name || !text.isEmpty() || !m_item)
        return text;
    // A menu's title names the popup that shows it (Qt 6.4 names a
    // dialog's popup by its title, a menu's by nothing); the popup's item
    // is a child of the menu.
    if (const QObject *popup = m_item->parent(); popup && popup->inherits("QQuickMenu"))
        return popup->property("title").toString();
    // Qt 6.4 drops a password field's Accessible.name: `readerName` stands in.
    return m_item->property("readerName").toString();
}
void AccessibleControl::setText(QAccessible::Text t, const QString &text) { m_inner->setText(t, text); }
QRect AccessibleControl::rect() const { return m_inner->rect(); }
QAccessible::Role AccessibleControl::role() const
{
    // Qt 6.4 replaces a control's `Accessible.role` with its default once a
    // reader is on; `readerRole` says it where that matters.
    const QVariant declared = m_item ? m_item->property("readerRole") : QVariant{};
    if (declared.isValid() && declared.toInt() != QAccessible::NoRole)
        return QAccessible::Role(declared.toInt());
    const QAccessible::Role role = m_inner->role();
    // An item delegate is a list item only as a row of a list; anywhere
    // else (a tile, a card, an entry) it is something to press.
    if (role == QAccessible::ListItem && m_item && m_item->inherits("QQuickItemDelegate") && !isListRow())
        return QAccessible::Button;
    return role;
}

QAccessible::State AccessibleControl::state() const
{
    QAccessible::State state = m_inner->state();
    if (!m_item)
        return state;
    state.disabled = !m_item->isEnabled();
    // An action whose work runs keeps the keys and ignores presses: busy.
    if (isButton() && m_item->property("busy").toBool())
        state.busy = true;
    if (isHidden())
        state.invisible = true;
    if (isCheckable()) {
        state.checkable = true;
        state.checked = m_item->property("checked").toBool();
    }
    return state;
}

void *AccessibleControl::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    if (type == QAccessible::ValueInterface && isSlider())
        return static_cast<QAccessibleValueInterface *>(this);
    return m_inner->interface_cast(type);
}

QStringList AccessibleControl::actionNames() const
{
    if (!isButton() && !isSlider())
        return m_inner->actionInterface() ? m_inner->actionInterface()->actionNames() : QStringList{};
    QStringList names;
    if (isButton()) {
        names << pressAction();
        if (isCheckable())
            names << toggleAction();
    } else {
        names << increaseAction() << decreaseAction();
    }
    if (m_item->activeFocusOnTab())
        names << setFocusAction();
    return names;
}

void AccessibleControl::doAction(const QString &actionName)
{
    if (!m_item)
        return;
    if (isButton() && (actionName == pressAction() || actionName == toggleAction()))
        click();
    else if (isSlider() && actionName == increaseAction())
        stepSlider("increase");
    else if (isSlider() && actionName == decreaseAction())
        stepSlider("decrease");
    else if (actionName == setFocusAction())
        m_item->forceActiveFocus(Qt::OtherFocusReason);
    else if (QAccessibleActionInterface *inner = m_inner->actionInterface())
        inner->doAction(actionName);
}

QStringList AccessibleControl::keyBindingsForAction(const QString &actionName) const
{
    QAccessibleActionInterface *inner = m_inner->actionInterface();
    return inner ? inner->keyBindingsForAction(actionName) : QStringList{};
}

QVariant AccessibleControl::currentValue() const { return m_item ? m_item->property("value") : QVariant{}; }

void AccessibleControl::setCurrentValue(const QVariant &value)
{
    if (!m_item || !m_item->isEnabled())
        return;
    const qreal low = minimumValue().toReal(), high = maximumValue().toReal();
    m_item->setProperty("value", qBound(low, value.toReal(), high));
    // The views act on `moved`, as after a drag or a key.
    QMetaObject::invokeMethod(m_item, "moved");
}

QVariant AccessibleControl::maximumValue() const
{
    return m_item ? qMax(m_item->property("from").toReal(), m_item->property("to").toReal()) : QVariant{};
}

QVariant AccessibleControl::minimumValue() const
{
    return m_item ? qMin(m_item->property("from").toReal(), m_item->property("to").toReal()) : QVariant{};
}

QVariant AccessibleControl::minimumStepSize() const
{
    return m_item ? m_item->property("stepSize") : QVariant{};
}

bool AccessibleControl::isHidden() const { return m_item && m_item->property("readerHidden").toBool(); }

bool AccessibleControl::isListRow() const
{
    // A view parents its delegates to its content item.
    const QQuickItem *content = m_item->parentItem();
    const QQuickItem *view = content ? content->parentItem() : nullptr;
    return view && (view->inherits("QQuickItemView") || view->inherits("QQuickTableView"));
}

bool AccessibleControl::isButton() const { return m_item && m_item->inherits("QQuickAbstractButton"); }
bool AccessibleControl::isSlider() const { return m_item && m_item->inherits("QQuickSlider"); }
bool AccessibleControl::isCheckable() const
{
    // A choice shown by binding `checked` on a button that is not
    // checkable (a click asks the screen) reads as checkable too.
    if (!isButton())
        return false;
    const QAccessible::Role role = this->role();
    return m_item->property("checkable").toBool() || role == QAccessible::CheckBox || role == QAccessible::RadioButton;
}

void AccessibleControl::click() const
{
    if (!m_item->isEnabled() || !m_item->isVisible())
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QPointer<QQuickItem> item(m_item);
    QCoreApplication::sendEvent(item, &press);
    if (item) // a click may close its page
        QCoreApplication::sendEvent(item, &release);
}

void AccessibleControl::stepSlider(const char *method) const
{
    if (!m_item->isEnabled())
        return;
    const QVariant before = m_item->property("value");
    QMetaObject::invokeMethod(m_item, method);
    if (m_item->property("value") != before)
        QMetaObject::invokeMethod(m_item, "moved");
}

} // namespace zuvo
