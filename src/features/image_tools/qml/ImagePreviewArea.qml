import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The image tool's picture: the pick prompt, a spinner box while the first
// image loads, or the shown image in a framed box of its shape (at most
// 560 px high) with the file's name and "Change image" under it. In
// pixelate mode a drag over the box marks zones.
Column {
    id: area
    property ImageToolController tool
    readonly property size shownSize: tool.shownSize
    spacing: 10

    Rectangle {
        objectName: "imageLoadingBox"
        visible: !area.tool.loaded && area.tool.busy
        width: parent.width
        height: 300
        radius: 16
        color: AppTheme.colors.surfaceVariant
        BusyIndicator { anchors.centerIn: parent; running: parent.visible }
    }

    UploadPrompt {
        objectName: "imageUploadPrompt"
        visible: !area.tool.loaded && !area.tool.busy
        width: parent.width
        title: L10n.imgDropPrompt
        onPick: function() { area.tool.pick() }
        highlighted: area.tool.dragging
        border.width: area.tool.dragging ? 2 : 0
        border.color: AppTheme.colors.primary
    }

    Rectangle {
        id: frame
        objectName: "imagePreviewBox"
        visible: area.tool.loaded
        readonly property real aspect: area.shownSize.height > 0 ? area.shownSize.width / area.shownSize.height : 1
        height: Math.min(560, area.width / aspect)
        width: height * aspect
        anchors.horizontalCenter: parent.horizontalCenter
        color: AppTheme.colors.surfaceVariant
        border.width: area.tool.dragging ? 2 : 1
        border.color: area.tool.dragging ? AppTheme.colors.primary : AppTheme.colors.border

        ImageThumbnail {
            objectName: "imagePreview"
            anchors.fill: parent
            anchors.margins: frame.border.width
            image: area.tool.shownImage
        }
        PixelateZonesItem {
            anchors.fill: parent
            visible: area.tool.mode === "pixelate"
            zones: area.tool.zones
            dragRect: area.tool.dragRect
        }
        DragHandler {
            objectName: "pixelateDrag"
            enabled: area.tool.mode === "pixelate"
            target: null
            dragThreshold: 0
            grabPermissions: PointerHandler.TakeOverForbidden
            onActiveChanged: {
                if (active)
                    area.tool.dragStart(centroid.pressPosition)
                else
                    area.tool.dragEnd(frame.width, frame.height)
            }
            onCentroidChanged: if (active) area.tool.dragMove(centroid.position)
        }
    }

    RowLayout {
        visible: area.tool.loaded
        width: parent.width
        spacing: 8
        Text {
            objectName: "imageFileName"
            Layout.fillWidth: true
            text: area.tool.fileName
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
            font.weight: Font.Medium
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        ZButton {
            id: change
            objectName: "imageChange"
            variant: "text"
            iconName: "swap_horiz"
            text: L10n.imgChange
            enabled: !area.tool.busy
            onClicked: area.tool.pick()
        }
    }
}
