import QtQuick
import QtQuick.Controls
import Zuvo

// An icon button of the editor's bottom bar; its label is the tooltip.
ToolButton {
    id: button
    property string glyph
    property string label
    property color tint: AppTheme.colors.text

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.StrongFocus
    Accessible.name: label
    contentItem: Icon {
        icon: button.glyph
        size: 22
        color: button.enabled ? button.tint : AppTheme.colors.textFaint
    }
    background: Rectangle {
        radius: 20
        color: button.down ? AppTheme.colors.border : button.hovered && button.enabled ? AppTheme.colors.surfaceVariant : "transparent"
        border.width: button.visualFocus ? 2 : 0
        border.color: AppTheme.colors.info
    }
    ZToolTip { visible: button.hovered; text: button.label }
}
