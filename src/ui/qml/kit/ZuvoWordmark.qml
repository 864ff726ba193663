import QtQuick

// The app's name as drawn type; its width follows the picture.
Item {
    height: 26
    implicitHeight: height
    implicitWidth: picture.sourceSize.height > 0 ? picture.sourceSize.width * height / picture.sourceSize.height : 0
    width: implicitWidth
    Accessible.role: Accessible.Graphic
    Accessible.name: "Zuvo PDF Desk"
    Image {
        id: picture
        anchors.fill: parent
        source: "qrc:/assets/images/wordmark.png"
        fillMode: Image.PreserveAspectFit
        smooth: true
        mipmap: true
    }
}
