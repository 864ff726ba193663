#pragma once

#include <QAccessibleInterface>
#include <QPointer>
#include <QQuickItem>

namespace zuvo {

// What a screen reader reads of a control (button, slider, field, any
// Quick Controls control), once for every control of the app: Qt Quick's
// own interface for the item, with what Qt 6.4 leaves out put back:
// - the disabled state (Qt Quick reports every item as enabled), and the
//   busy state of a button whose `busy` is true (it keeps the keys while
//   its work runs, ignoring presses);
// - checkable and checked from the button itself, so a rebuilt view reads
//   the state it shows;
// - Press (and Toggle on a checkable) clicks the button as Space does,
//   where Qt Quick's own Press does nothing;
// - a slider's range and step from its `from`, `to` and `stepSize`, and a
//   step from the reader moves it as the keys do (the view hears `moved`).
// - the role a control declares as `readerRole` (a button that is one of
//   several choices: Accessible.RadioButton), which Qt 6.4 would replace
//   with its default the moment a reader turns up; an item delegate that
//   is no row of a view (a tile, a card) reads as a button, which Qt 6.4
//   would read as a list item whatever it declares;
// - a password field's name, given as `readerName` (Qt 6.4 reads its
//   Accessible.name as empty);
// - a pop-up menu's name, its `title` (Qt 6.4 names it by nothing);
// - nothing under an item whose `readerHidden` is true (the pages while a
//   modal layer covers them); such an item needs an Accessible role to be
//   in the tree at all.
// Interface thread.
class AccessibleControl : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface {
public:
    // Makes every control that Qt Quick exposes go through this class.
    // Call once, before the first view is built.
    static void install();

    // Takes `inner` (Qt Quick's interface for `item`, registered in Qt's
    // cache) and unregisters it when this one goes.
    AccessibleControl(QQuickItem *item, QAccessibleInterface *inner);
    ~AccessibleControl() override;

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    bool isHidden() const;
    // A delegate of a list, grid or table view.
    bool isListRow() const;
    bool isButton() const;
    bool isSlider() const;
    bool isCheckable() const;
    // Space pressed and released on the button: a click with its checked change.
    void click() const;
    void stepSlider(const char *method) const;

    QPointer<QQuickItem> m_item;
    QAccessibleInterface *m_inner;
    QAccessible::Id m_innerId;
};

} // namespace zuvo
