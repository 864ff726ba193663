#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace zuvo {

// A list or a row of choices that is one Tab stop, as in desktop toolkits:
// Tab comes in on one member (the stop) and the next Tab goes past the
// group; the arrow keys, Home and End walk the members (KeyboardFocus reads
// the keys). Attached to the members' container:
//     Flow { FocusGroup.current: chosenIndex; FocusGroup.selects: true; Repeater { ... } }
// The members are the buttons under the container, in their order (a
// Repeater's order is its model's); under a ListView or GridView they are
// the buttons of its delegates, by the view's index, made as the walk
// reaches them. Interface thread.
class FocusGroup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FocusGroup is an attached property")
    QML_ATTACHED(FocusGroup)
    // The member Tab comes in on: the chosen one, the page shown; -1 (or
    // one not there) is the first.
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)
    // Whether the arrows choose the member they reach (a row of choices, a
    // tab bar), or only move the focus, Enter and Space acting (a list).
    Q_PROPERTY(bool selects READ selects WRITE setSelects NOTIFY selectsChanged)
    // The member Home goes to: past a header that leads the entries (the
    // sidebar's logo), which the arrows still reach. 0, the first, by default.
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY firstChanged)
public:
    explicit FocusGroup(QObject *container = nullptr);
    static FocusGroup *qmlAttachedProperties(QObject *object);

    // The group `item` is a member of (the nearest container above it that
    // has one), or null.
    static FocusGroup *of(const QQuickItem *item);

    QQuickItem *container() const { return m_container; }
    int current() const { return m_current; }
    void setCurrent(int index);
    bool selects() const { return m_selects; }
    void setSelects(bool selects);
    int first() const { return m_first; }
    void setFirst(int index);

    // The member Tab comes in on: the one the arrows left the focus on
    // until `current` changes, else `current`, else the first; null in an
    // empty group. A list scrolls to it.
    QQuickItem *stop();
    // The position of `member` in the group, -1 when it is no member.
    int indexOf(const QQuickItem *member) const;
    // The member the key reaches from `member`: Left/Up the one before,
    // Right/Down the one after, Home the first, End the last; null when the
    // key is none of them or there is no such member. A list scrolls to it.
    QQuickItem *memberFor(const QQuickItem *member, int key);
    // The arrows left the focus on the member at `index`: Tab comes back there.
    void setRoamed(int index) { m_roamed = index; }

    // The model index of a view's or a Repeater's `delegate` (its `index`
    // property, required or from its context), -1 when it has none.
    static int delegateIndex(const QQuickItem *delegate);

signals:
    void currentChanged();
    void selectsChanged();
    void firstChanged();

private:
    bool isView() const;
    int count() const;
    // The member at `index` when it can take the focus, else null; a
    // list makes it first.
    QQuickItem *memberAt(int index);
    // The buttons under the container, in order (not of a list).
    QList<QQuickItem *> buttons() const;

    QPointer<QQuickItem> m_container;
    int m_current = -1;
    int m_roamed = -1;
    bool m_selects = false;
    int m_first = 0;
};

} // namespace zuvo
