import QtQuick

// The app's logo, square.
Image {
    property real size: 48
    width: size
    height: size
    source: "qrc:/assets/images/logo.png"
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    smooth: true
    mipmap: true
    Accessible.role: Accessible.Graphic
    Accessible.name: "Zuvo PDF Desk"
}
