import QtQuick
import QtQuick.Controls
import Zuvo

// A button on the hero's dark red: filled white, or translucent with an outline.
Button {
    id: control
    property bool filledWhite: true
    property string iconName
    leftPadding: 20
    rightPadding: 20
    topPadding: 14
    bottomPadding: 14
    font.pixelSize: 14
    font.weight: Font.Medium
    Accessible.name: text
    contentItem: Row {
        spacing: 8
        Icon {
            icon: control.iconName
            size: 18
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: control.text
            font: control.font
            color: control.filledWhite ? "#1C1B1F" : "white"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        implicitHeight: 44
        radius: 12
        color: control.filledWhite ? (control.down ? "#ECE6E7" : "white")
                                   : Qt.rgba(1, 1, 1, control.down ? 0.22 : control.hovered ? 0.16 : 0.1)
        border.width: control.visualFocus ? 2 : (control.filledWhite ? 0 : 1)
        border.color: control.visualFocus ? AppTheme.colors.info : Qt.rgba(1, 1, 1, 0.6)
    }
}
