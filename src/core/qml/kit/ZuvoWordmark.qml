import QtQuick

// The app's name as drawn type; its width follows the picture.
Image {
    source: "qrc:/assets/images/wordmark.png"
    height: 26
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    Accessible.role: Accessible.Graphic
    Accessible.name: "Zuvo PDF Desk"
}
