import QtQuick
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
    readonly property bool showsPhoto: picture.shown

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
    // Fetched and decoded through the app's picture gate, drawn in a circle.
    AccountPhoto {
        id: picture
        objectName: "avatarPhoto"
        anchors.fill: parent
        address: avatar.photo
        visible: avatar.showsPhoto
    }
}
