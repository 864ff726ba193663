import QtQuick
import Zuvo

// Tells a screen reader `text` each time it turns to a new, non-empty text:
// a notification that appears, which Orca speaks at once (Qt 6.4 carries
// no other announcement to it). Draws nothing.
// With `afterTyping` a text that changes as the user types is told once the
// typing pauses; an emptied text is never told.
Item {
    id: announcement
    property string text
    property bool afterTyping: false
    // What the reader is told: changed only while hidden, so no name change
    // of a shown notification (an empty one among them) is ever spoken.
    property string spoken

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.Notification
    Accessible.name: spoken

    SettledText {
        id: settler
        text: announcement.text
        delayMs: announcement.afterTyping ? 700 : 0
        onSettledChanged: {
            announcement.visible = false
            announcement.spoken = settler.settled
            if (settler.settled !== "")
                Qt.callLater(function() { announcement.visible = announcement.spoken !== "" })
        }
    }
}
