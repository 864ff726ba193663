import QtQuick
import Zuvo

// One changed page of a comparison: its title, how much changed, and the
// difference picture at the card's width with rounded corners.
Rectangle {
    id: card
    property string title
    property string label
    property bool hasPicture
    // The picture's JPEG bytes: row `row` of `pictures`, role "image", read
    // by the thumbnail in C++.
    property var pictures
    property int row: -1

    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: AppTheme.colors.surface
    border.color: AppTheme.colors.border

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, labelText.implicitHeight)
            Text {
                id: titleText
                anchors.left: parent.left
                anchors.right: labelText.left
                anchors.rightMargin: 12
                text: card.title
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Text {
                id: labelText
                objectName: "diffCardLabel"
                anchors.right: parent.right
                text: card.label
                color: AppTheme.colors.warning
                font.pixelSize: AppTheme.bodySmallSize
                font.weight: Font.Medium
            }
        }
        Item {
            visible: card.hasPicture
            width: parent.width
            height: picture.imageSize.width > 0 ? width * picture.imageSize.height / picture.imageSize.width
                                                 : width * 1.3
            ImageThumbnail {
                id: picture
                objectName: "diffCardPicture"
                anchors.fill: parent
                model: card.hasPicture ? card.pictures : null
                modelRow: card.row
                modelRole: "image"
                decodeWidth: Math.max(1, Math.ceil(parent.width))
                fillMode: ImageThumbnail.Fit
            }
            Skeleton {
                anchors.fill: parent
                radius: 8
                visible: picture.status !== ImageThumbnail.Ready
            }
            // Rounds the picture's corners by painting the card's colour over them.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -8
                radius: 16
                color: "transparent"
                border.width: 8
                border.color: card.color
            }
        }
    }
}
