#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <QQuickWindow>

#include "keyboardfocusmark.h"

class QPointerEvent;

namespace zuvo {

class LeavingRows;

// The keyboard half of every control, once for the window: Enter acts on a
// focused button as Space does, a list or a row of choices is one Tab stop
// walked with the arrow keys (FocusGroup), a control reached from the
// keyboard is scrolled into view, a click on a member of a group makes it
// the group's stop and gives it the focus (the arrows go on from there),
// `target`/`ring` say where the theme's focus ring goes (only after keys
// moved the focus, never after a press), and the keys never rest on a
// control that is hidden or disabled: they go on to the next shown control
// of its screen (the first when none follows), for every screen at once,
// passing over the controls that discard the user's work
// (`KeyboardFocus.discards: true` on Back, Cancel, Remove, Delete); one of
// those that goes once used hands them back to where they came from. A
// screen's action that starts work stays enabled and busy (PrimaryButton),
// so the keys stay with the work.
// A row of a list (a Repeater's or a view's delegate over an item model)
// that is removed while it holds the keys hands them to its neighbour: the
// same control of the row now in its place, else of the one before, else
// the list's `landing` (its pick prompt), else the next control after it;
// the removed row lives on a moment out of sight (LeavingRows).
// Interface thread.
class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(KeyboardFocusMark)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // The focused control while the keyboard moves focus, else null.
    Q_PROPERTY(QQuickItem *target READ target NOTIFY targetChanged)
    // The target's box in the coordinates of `ringParent`.
    Q_PROPERTY(QRectF ring READ ring NOTIFY ringChanged)
    Q_PROPERTY(qreal ringRadius READ ringRadius NOTIFY ringChanged)
    Q_PROPERTY(QQuickItem *ringParent READ ringParent WRITE setRingParent NOTIFY ringChanged)
    // The modal layer on top (first-run pages, tour), or null: while it is
    // visible Tab and Shift+Tab go round its own controls only.
    Q_PROPERTY(QQuickItem *fence READ fence WRITE setFence NOTIFY fenceChanged)
public:
    explicit KeyboardFocus(QObject *parent = nullptr);
    static KeyboardFocusMark *qmlAttachedProperties(QObject *object) { return new KeyboardFocusMark(object); }

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);
    QQuickItem *target() const { return m_target; }
    QRectF ring() const { return m_ring; }
    qreal ringRadius() const { return m_ringRadius; }
    QQuickItem *ringParent() const { return m_ringParent; }
    void setRingParent(QQuickItem *parent);
    QQuickItem *fence() const { return m_fence; }
    void setFence(QQuickItem *fence);

    // The control Tab (or Shift+Tab) reaches from `from`: past the rest of
    // `from`'s focus group, onto a group's stop (FocusGroup), and without
    // leaving `fence` when one is given (the first or last control inside
    // when `from` is outside). Null when there is none.
    static QQuickItem *nextStop(QQuickItem *from, bool forward, QQuickItem *fence = nullptr);

    // Whether `item` is shown: visible, and neither it nor an item above it
    // fully transparent.
    static bool isShown(const QQuickItem *item);
    // Whether `item` is marked as a control that discards the user's work
    // (KeyboardFocusMark).
    static bool discards(const QQuickItem *item);
    // Where the keys go when `lost`, the focused control, is hidden or
    // disabled: the next shown control of its screen, dialog or modal layer
    // (`fence`), else its first, else its landing, never one that discards;
    // null when the screen itself is hidden (what hid it, the router or a
    // closing popup, moves the focus) or nothing there can take the keys.
    static QQuickItem *rehomeFrom(QQuickItem *lost, QQuickItem *fence = nullptr);

    // Where the keys go once the row at `index` of `list` (a Repeater or a
    // ListView/GridView) is removed, from the control at `path` (child
    // positions under the row) of class `kind`: that control of the row now
    // at `index`, else of the one before (its first control when it has no
    // such one), else the list's named `landing`, else the next control
    // after the list in its screen, else the screen's landing; null when
    // nothing can take the keys.
    static QQuickItem *rowNeighbour(QQuickItem *list, int index, const QList<int> &path, const QByteArray &kind);

    // Whether `item` takes Enter as a click: a button of the controls.
    static bool actsOnEnter(const QQuickItem *item);

    // Where the keyboard lands on a page that opens, so a reader says where
    // the user is: the landing its screen names (a `landing` item property:
    // the viewer's document, the editor's heading), else its first visible
    // heading in view (not scrolled away), else its first control in view
    // that does not discard, else the first heading or control out of view;
    // null when it has none.
    static QQuickItem *landingOf(QQuickItem *page);
    // Whether some of `item` is in view: inside `within` (its window when
    // null) and not cut off by a view between them that clips it (scrolled
    // away). A page's own place (sliding in) does not count.
    static bool isInView(const QQuickItem *item, const QQuickItem *within = nullptr);
    // Scrolls the views that hold `item` until it is in them.
    static void scrollIntoView(QQuickItem *item);
    // The shown item `screen` names as its landing, or null.
    static QQuickItem *namedLanding(const QQuickItem *screen);
    // Gives `item` the focus at once when its window is active and it is
    // shown, else once both hold: a reader heeds no focus in an inactive
    // window (the app's own, while a file dialog closes), and a file card is
    // shown by the same change that asks for the landing. A later call in
    // the same window replaces a waiting one; each window waits on its own.
    static void land(QQuickItem *item);

    // The removed rows that held the keys, kept a moment for a reader.
    LeavingRows &leavingRows() const { return *m_leaving; }

signals:
    void windowChanged();
    void targetChanged();
    void ringChanged();
    void fenceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Tab or Shift+Tab where the window's own chain would go wrong (in a
    // modal layer, from a page that holds the focus, out of or into a
    // group); false leaves the key to the window.
    bool tabbed(bool forward);
    // An arrow key (or Home, End) on a member of a group; false when the
    // focus is on none.
    bool walked(int key);
    // A press released on a member of a group: the member the pointer
    // grabbed takes the focus and becomes the group's stop.
    static void clickedInGroup(const QPointerEvent *release);
    // Space pressed and released on `button`; the click may delete it.
    static void click(QQuickItem *button);
    void focusMoved();
    // Follows what can hide or disable the focused control.
    void watchFocused();
    // Checked once the change that hid or disabled it has settled: a
    // control it shows may come after in the same change.
    void checkFocused();
    void updateRing();
    // Follows the list row that holds `item` (or the control its menu
    // opened from), if any: its removal moves the keys to its neighbour.
    void followRow(QQuickItem *item);
    // The followed row's model is removing rows `first` to `last`.
    void rowsLeaving(int first, int last);
    // Once the list has settled after a removal: the keys to the neighbour.
    void landAfterRemoval();
    static void scrollAxis(QQuickItem *view, const char *position, const char *origin, const char *extent, qreal size,
                           qreal from, qreal to);

    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_target;
    QPointer<QQuickItem> m_ringParent;
    QPointer<QQuickItem> m_fence;
    QRectF m_ring;
    qreal m_ringRadius = 0;
    bool m_fromKeyboard = false;
    // The last control that had the keys: Qt hands a disabled one's focus
    // to its scope, which says nothing of where it was.
    QPointer<QQuickItem> m_lastControl;
    // The control the keys left for one that discards: where they go back
    // when that one goes.
    QPointer<QQuickItem> m_cameFrom;
    QList<QMetaObject::Connection> m_watches;
    bool m_checkQueued = false;
    // The followed row: its list, its delegate, the focused control's place in it.
    QPointer<QQuickItem> m_rowList;
    QPointer<QQuickItem> m_row;
    QList<int> m_rowPath;
    QByteArray m_rowKind;
    QMetaObject::Connection m_rowWatch;
    // A removed row's keys, held by its list until it has settled.
    QPointer<QQuickItem> m_removedFrom;
    QPointer<QQuickItem> m_holder;
    int m_removedAt = -1;
    QList<int> m_removedPath;
    QByteArray m_removedKind;
    LeavingRows *m_leaving;
};

} // namespace zuvo
