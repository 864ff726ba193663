import QtQuick
import QtQuick.Window

Window {
    id: root
    x: 10
    y: 10
    width: 1280
    height: 820
    visible: true
    title: "Zuvo PDF Desk"
    color: "#F7F8FC"

    Text {
        anchors.centerIn: parent
        text: "Zuvo PDF Desk"
        font.pixelSize: 32
        color: "#1B1F2A"
    }
}
