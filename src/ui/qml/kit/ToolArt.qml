import QtQuick
import Zuvo

// A tool's picture: the named picture, or the one the icon table gives the
// icon (unless `byIcon` is off); without one, or when it cannot be loaded,
// the icon in a tinted rounded square. A failed picture is never retried.
Item {
    id: art
    property string icon
    property color color: AppTheme.colors.primary
    property string art
    property real size: 44
    property bool byIcon: true

    readonly property string pictureName: art.art !== "" ? art.art : (byIcon ? UiKit.artForIcon(icon) : "")
    readonly property bool showsPicture: pictureName !== "" && picture.status !== Image.Error
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    // The picture's shadow in its own colour: 0.28 at most, 0.1 x size down,
    // softened over about 0.22 x size.
    Repeater {
        model: art.showsPicture ? 4 : 0
        Rectangle {
            required property int index
            readonly property real spread: art.size * 0.22 * (index + 1) / 4
            x: -spread / 2
            y: art.size * 0.1 - spread / 2
            width: art.size + spread
            height: art.size + spread
            radius: art.size * 0.24 + spread / 2
            color: Qt.alpha(art.color, 0.28 / 4)
        }
    }
    Image {
        id: picture
        objectName: "toolPicture"
        anchors.fill: parent
        visible: art.showsPicture
        source: art.pictureName !== "" ? UiKit.artSource(art.pictureName) : ""
        sourceSize: Qt.size(Math.ceil(art.size * 2), Math.ceil(art.size * 2))
        // Pictures mostly sit in lists: on a low-end device none outlives its row.
        cache: !UiMetrics.lowEnd
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
        Accessible.ignored: true
    }
    Rectangle {
        objectName: "toolIconSquare"
        anchors.fill: parent
        visible: !art.showsPicture
        radius: art.size * 0.28
        color: Qt.alpha(art.color, AppTheme.dark ? 0.22 : 0.12)
        Icon {
            anchors.centerIn: parent
            icon: art.icon
            size: art.size * 0.52
            color: AppTheme.dark ? Qt.tint(art.color, Qt.rgba(1, 1, 1, 0.3)) : art.color
        }
    }
}
