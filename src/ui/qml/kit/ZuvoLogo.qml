import QtQuick

// The app's logo, square.
Item {
    property real size: 48
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Zuvo PDF Desk"
    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/logo.png"
        sourceSize: Qt.size(Math.ceil(parent.size * 2), Math.ceil(parent.size * 2))
        smooth: true
        mipmap: true
    }
}
