import QtQuick
import Zuvo

// A message the user must not miss, drawn as text: a warning, an error, a
// banner, an empty result. A screen reader finds it in place as text and
// is told it as it appears, or when its words change, with Announcement's
// timing. A message that follows the user's typing sets `afterTyping`.
Text {
    id: message
    property bool afterTyping: false
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Announcement {
        objectName: "messageAnnouncement"
        text: message.text
        afterTyping: message.afterTyping
    }
}
