import QtQuick
import QtQuick.Controls
import Zuvo

// One tool of the editor's tool row: its icon over its label, highlighted
// while it is the active tool.
AbstractButton {
    id: button
    property string glyph
    property string label
    property bool active: false

    implicitWidth: Math.max(64, caption.implicitWidth + 12)
    implicitHeight: 56
    focusPolicy: Qt.StrongFocus
    readonly property int readerRole: Accessible.RadioButton
    Accessible.name: label
    checked: active

    background: Rectangle {
        radius: 10
        color: button.active ? Qt.alpha(AppTheme.colors.info, 0.14)
             : button.down ? AppTheme.colors.border
             : button.hovered ? AppTheme.colors.surfaceVariant : "transparent"
        border.width: button.visualFocus ? 2 : (button.active ? 1 : 0)
        border.color: button.visualFocus ? AppTheme.colors.info : Qt.alpha(AppTheme.colors.info, 0.5)
    }
    contentItem: Column {
        spacing: 2
        topPadding: 6
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: button.glyph
            size: 22
            color: button.active ? AppTheme.colors.info : AppTheme.colors.text
        }
        Text {
            id: caption
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.label
            color: button.active ? AppTheme.colors.info : AppTheme.colors.textMuted
            font.pixelSize: AppTheme.labelSmallSize
            font.weight: button.active ? Font.DemiBold : Font.Medium
        }
    }
}
