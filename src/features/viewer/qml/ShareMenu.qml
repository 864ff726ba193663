import QtQuick
import QtQuick.Controls
import Zuvo

// The Linux share sheet: the written file by e-mail, in its folder, or on
// the clipboard. Stands under its anchor near the window's top right.
ZMenu {
    id: menu
    objectName: "shareMenu"
    title: L10n.viewerShareFile
    property var reply: null
    signal answered(var how)

    function ask(anchor) {
        reply = null
        // In the screen's own units, like the anchor: right-aligned under it.
        x = Math.max(0, anchor.x + anchor.width - width)
        y = anchor.y + anchor.height
        open()
    }

    width: 220
    // The choice lands before the menu is gone; answer after both.
    onClosed: Qt.callLater(() => answered(reply))

    MenuItem {
        height: 48
        text: L10n.shareByEmail
        onTriggered: menu.reply = "email"
    }
    MenuItem {
        height: 48
        text: L10n.shareShowInFolder
        onTriggered: menu.reply = "folder"
    }
    MenuItem {
        height: 48
        text: L10n.shareCopyFile
        onTriggered: menu.reply = "copy"
    }
}
