import QtQuick
import QtQuick.Controls
import Zuvo

// The theme's buttons: "filled" (primary), "outlined" (surface with a
// border) and "text" (accent label). An optional leading icon.
Button {
    id: control
    property string variant: "filled"
    property string iconName
    property real iconSize: 18
    property real labelSize: 14
    property int labelWeight: Font.Medium
    readonly property bool filled: variant === "filled"

    leftPadding: variant === "text" ? 12 : (filled ? 20 : 18)
    rightPadding: leftPadding
    topPadding: 14
    bottomPadding: 14
    font.pixelSize: labelSize
    font.weight: labelWeight
    Accessible.name: text

    contentItem: Row {
        spacing: 8
        Icon {
            visible: control.iconName !== ""
            icon: control.iconName
            size: control.iconSize
            anchors.verticalCenter: parent.verticalCenter
            color: label.color
        }
        Text {
            id: label
            text: control.text
            font: control.font
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
            // Disabled filled: the toolkit's faded text, as PrimaryButton.
            color: !control.filled ? (control.variant === "text" ? AppTheme.colors.accent : AppTheme.colors.text)
                 : control.enabled ? "white" : Qt.alpha(AppTheme.colors.text, 0.38)
        }
    }
    background: Rectangle {
        implicitHeight: 44
        radius: 12
        color: !control.filled ? (control.variant === "outlined" ? AppTheme.colors.surface
                                  : (control.hovered ? AppTheme.colors.primarySoft : "transparent"))
             : !control.enabled ? Qt.alpha(AppTheme.colors.primary, 0.4)
             : control.down ? AppTheme.colors.primaryPressed
             : control.hovered ? AppTheme.colors.primaryHover : AppTheme.colors.primary
        border.width: control.visualFocus ? 2 : (control.variant === "outlined" ? 1 : 0)
        border.color: control.visualFocus ? AppTheme.colors.info : AppTheme.colors.border
    }
}
