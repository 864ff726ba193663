import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The eight image tools ("/image-compress" ... "/photo-editor"): one image,
// its live preview, the mode's options, format and quality, and a save.
Item {
    id: screen
    objectName: "imageToolScreen"
    property var route

    ImageToolController {
        id: controller
        objectName: "toolState"
        view: screen
        mode: screen.route && screen.route.args && screen.route.args.mode ? screen.route.args.mode : "compress"
    }

    Component.onCompleted: controller.start()

    ToolScreenLayout {
        anchors.fill: parent
        sideWidth: 360
        main: Column {
            spacing: 20
            ToolHeader {
                width: parent.width
                titleA: controller.title
                titleB: ""
                subtitle: controller.subtitle
            }
            ImagePreviewArea {
                width: parent.width
                tool: controller
            }
        }
        side: Column {
            spacing: 16
            Loader {
                objectName: "imageModeCard"
                width: parent.width
                active: controller.loaded && controller.mode !== "compress"
                visible: active
                sourceComponent: {
                    switch (controller.mode) {
                    case "resize": return resizeCard
                    case "crop": return cropCard
                    case "rotate": return rotateCard
                    case "watermark": return watermarkCard
                    case "meme": return memeCard
                    case "pixelate": return pixelateCard
                    case "edit": return editCard
                    }
                    return null
                }
            }
            ImageFormatCard {
                width: parent.width
                visible: controller.loaded
                tool: controller
            }
            ToolActionPanel {
                objectName: "toolActionPanel"
                width: parent.width
                status: controller.status
                actionLabel: L10n.imgSave
                actionIcon: "file_download"
                onAction: controller.loaded && !controller.busy ? function() { controller.save() } : null
                busy: controller.busy
                busyLabel: controller.loading ? L10n.imgLoading : L10n.toolConverting
            }
        }
    }

    Component { id: resizeCard; ImageResizeCard { tool: controller } }
    Component { id: cropCard; ImageCropCard { tool: controller } }
    Component { id: rotateCard; ImageRotateCard { tool: controller } }
    Component { id: watermarkCard; ImageWatermarkCard { tool: controller } }
    Component { id: memeCard; ImageMemeCard { tool: controller } }
    Component { id: pixelateCard; ImagePixelateCard { tool: controller } }
    Component { id: editCard; PhotoEditCard { tool: controller } }

    DropArea {
        objectName: "toolDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accept(Qt.CopyAction); controller.dragEntered() }
        onExited: controller.dragLeft()
        onDropped: function(drop) { controller.drop(drop.urls) }
    }
}
