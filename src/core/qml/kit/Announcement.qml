import QtQuick

// Tells a screen reader `text` each time it turns to a new, non-empty text:
// a notification that appears, which Orca speaks at once (Qt 6.4 carries
// no other announcement to it). Draws nothing.
Item {
    id: announcement
    property string text

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.Notification
    Accessible.name: text

    onTextChanged: {
        visible = false
        if (text !== "")
            Qt.callLater(function() { announcement.visible = announcement.text !== "" })
    }
}
