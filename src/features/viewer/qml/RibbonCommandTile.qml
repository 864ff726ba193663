import QtQuick
import QtQuick.Controls
import Zuvo

// A command: icon over a label of up to two lines. Active commands are
// tinted; commands without an action are faded and take no taps.
AbstractButton {
    id: tile
    objectName: "ribbonCommand-" + command.label
    required property var command
    signal triggered()

    width: 74
    height: 74
    enabled: command.enabled
    opacity: enabled ? 1 : 0.4
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.name: command.label
    Accessible.selected: command.active
    onClicked: triggered()

    readonly property color iconColor: command.active ? AppTheme.colors.accent
                                     : command.accent !== undefined ? command.accent : AppTheme.colors.text
    background: Rectangle {
        radius: 10
        color: tile.command.active ? AppTheme.colors.primarySoft
             : tile.down ? AppTheme.colors.primarySoft
             : tile.hovered ? AppTheme.colors.surfaceAlt : "transparent"
    }
    contentItem: Column {
        topPadding: 8
        spacing: 4
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: tile.command.icon
            size: 26
            color: tile.iconColor
        }
        Text {
            width: tile.width - 6
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: tile.command.label
            color: tile.command.active ? AppTheme.colors.accent : AppTheme.colors.text
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 0.95
        }
    }
    padding: 0
}
