import QtQuick
import Zuvo

// Tells a screen reader `text` each time it turns to a new, non-empty text:
// a notification that appears, which Orca speaks at once (Qt 6.4 carries
// no other announcement to it). Draws nothing.
// With `afterTyping` a text that changes as the user types is told once the
// typing pauses; an emptied text is never told.
// It is shown for a moment only: a reader takes its name then.
// A text is told only while its screen is shown and the window is active (a
// reader passes over what appears behind a file dialog): it waits for the
// window, and a screen that is left or covered drops it untold, so nothing
// is told again when the screen comes back. Back in the window it also
// waits until the focus has stayed put for a moment: when Orca 43 handles a
// focus or window change with over 50 events queued (a file dialog's
// teardown, the focus landing back) it drops the queued shows of anything
// not focused, a notification that came with them among them.
Item {
    id: announcement
    property string text
    property bool afterTyping: false
    // What the reader is told: changed only while hidden and kept once
    // hidden. A reader takes a notification's name when it gets round to
    // the show, seconds later when busy; by then it must still be the text
    // that was shown, never empty.
    property string spoken
    // A new text waits here to be shown.
    property bool due: false
    readonly property bool onScreen: parent !== null && parent.visible
    // Its own window has the keyboard, not a file dialog over it.
    readonly property bool windowActive: Window.active && UiKit.focusWindow === Window.window
    readonly property Item focusItem: Window.activeFocusItem
    // Counts the window coming back and the focus moves after it, until
    // the count has stood still (a timer outside the animation clock).
    property int landings: 0

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.Notification
    Accessible.name: spoken

    function tell() {
        if (!onScreen)
            due = false
        if (!due || !windowActive || landing.settled !== landing.text)
            return
        due = false
        visible = true
        // Shown for the moment the reader is told, then hidden again: one
        // left shown is shown anew when its page is torn down (its items
        // come loose of the hidden page), and a reader hears it again, or
        // hears an empty "notification" once it is gone.
        Qt.callLater(announcement.hideAgain)
    }
    function hideAgain() { visible = false }
    onOnScreenChanged: if (!onScreen) { visible = false; due = false }
    onWindowActiveChanged: if (windowActive) landings++
    onFocusItemChanged: if (landing.settled !== landing.text) landings++

    SettledText {
        id: landing
        text: announcement.landings > 0 ? String(announcement.landings) : ""
        delayMs: 2000
        onSettledChanged: announcement.tell()
    }

    SettledText {
        id: settler
        text: announcement.text
        delayMs: announcement.afterTyping ? 700 : 0
        onSettledChanged: {
            announcement.visible = false
            announcement.due = settler.settled !== ""
            if (!announcement.due)
                return
            announcement.spoken = settler.settled
            // Shown after the name change has gone out, so the show reads it.
            Qt.callLater(announcement.tell)
        }
    }
}
