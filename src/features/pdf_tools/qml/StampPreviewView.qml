import QtQuick
import Zuvo

// Page 1 with the tool's drawing over it: a white sheet at most 440 px
// high in a bordered box, pulsing until the first picture arrives. The
// previous picture stays until the next one is decoded.
Rectangle {
    id: box
    property StampPreview preview

    implicitHeight: sheet.height + 40
    radius: 16
    color: AppTheme.colors.surfaceVariant
    border.color: AppTheme.colors.border

    Rectangle { // soft shadow
        x: sheet.x - 2
        y: sheet.y + 3
        width: sheet.width + 4
        height: sheet.height + 4
        radius: 6
        color: "black"
        opacity: 0.08
    }
    Rectangle {
        id: sheet
        objectName: "stampPreviewSheet"
        readonly property real aspect: box.preview ? box.preview.aspect : 0.707
        height: Math.min(440, (box.width - 40) / aspect)
        width: height * aspect
        anchors.centerIn: parent
        color: "white"
        radius: 4

        ImageThumbnail {
            id: picture
            objectName: "stampPreviewImage"
            anchors.fill: parent
            bytesFrom: box.preview
            bytesProperty: "image"
            fillMode: ImageThumbnail.Fit
        }
        Skeleton {
            anchors.fill: parent
            radius: 4
            visible: picture.status !== ImageThumbnail.Ready
        }
    }
}
