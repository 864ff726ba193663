import QtQuick
import QtQuick.Controls
import Zuvo

// One command of the File menu's column: a mark and a label in white.
ItemDelegate {
    id: item
    focusPolicy: Qt.StrongFocus // reached by Tab like every control
    property string iconName
    property bool selected: false
    width: ListView.view ? ListView.view.width : parent.width
    implicitHeight: 40
    leftPadding: 20
    rightPadding: 16
    opacity: enabled ? 1 : 0.4
    Accessible.name: text
    background: Rectangle {
        color: item.selected ? Qt.rgba(1, 1, 1, 0.16)
             : item.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
    contentItem: Row {
        spacing: 14
        Icon {
            icon: item.iconName
            size: 19
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: item.text
            color: "white"
            font.pixelSize: 14
            font.weight: item.selected ? Font.DemiBold : Font.Medium
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
