import QtQuick
import Qt5Compat.GraphicalEffects
import Zuvo

// A round avatar: the user's picture clipped to a circle, or the initials in
// white on the brand colour (also when the picture cannot be loaded).
Item {
    id: avatar
    property real radius: 16
    property string initials: "?"
    property url photo
    width: radius * 2
    height: radius * 2
    implicitWidth: width
    implicitHeight: height
    readonly property bool showsPhoto: picture.status === Image.Ready

    Rectangle {
        anchors.fill: parent
        radius: avatar.radius
        color: AppTheme.colors.primary
        visible: !avatar.showsPhoto
        Text {
            objectName: "avatarInitials"
            anchors.centerIn: parent
            text: avatar.initials
            color: "white"
            font.bold: true
            font.pixelSize: Math.max(1, 0.8 * avatar.radius)
        }
    }
    Image {
        id: picture
        anchors.fill: parent
        source: avatar.photo
        sourceSize: Qt.size(avatar.radius * 2, avatar.radius * 2)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: false
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        radius: avatar.radius
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        visible: avatar.showsPhoto
        source: picture
        maskSource: mask
    }
}
