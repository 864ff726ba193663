import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/pdf-to-images": format, resolution and pages as chips, an optional page
// list, then one image file a page.
Item {
    id: screen
    objectName: "pdfToImagesScreen"
    property var route

    PdfToImagesController {
        id: images
        objectName: "toolState"
        view: screen
        requestedFormat: screen.route && screen.route.query && screen.route.query.to ? screen.route.query.to : ""
    }

    DedicatedToolScreen {
        anchors.fill: parent
        controller: images
        titleA: L10n.pdfToImagesTitleA
        titleB: L10n.pdfToImagesTitleB
        subtitle: L10n.pdfToImagesSubtitle
        accent: "#16845B"
        actionLabel: images.actionLabel
        actionIcon: "photo_library"
        actionDetail: images.exportProgress
        content: OptionCard {
            width: parent ? parent.width : 0
            ChipGroup {
                objectName: "pdfToImagesFormat"
                busy: images.busy
                title: L10n.pdfToImagesFormat
                selected: images.format
                options: [
                    { value: PdfToImagesController.Png, label: "PNG" },
                    { value: PdfToImagesController.Jpg, label: "JPG" }
                ]
                onSelect: function(value) { images.format = value }
            }
            ChipGroup {
                objectName: "pdfToImagesResolution"
                busy: images.busy
                title: L10n.pdfToImagesResolution
                selected: images.resolution
                options: [
                    { value: PdfToImagesController.Low, label: L10n.pdfToImagesLow },
                    { value: PdfToImagesController.Medium, label: L10n.pdfToImagesMedium },
                    { value: PdfToImagesController.High, label: L10n.pdfToImagesHigh }
                ]
                onSelect: function(value) { images.resolution = value }
            }
            ChipGroup {
                objectName: "pdfToImagesPages"
                busy: images.busy
                title: L10n.pdfToImagesPages
                selected: images.allPages
                options: [
                    { value: true, label: L10n.pdfToImagesAllPages },
                    { value: false, label: L10n.pdfToImagesChoosePages }
                ]
                onSelect: function(value) { images.allPages = value }
            }
            PageListField {
                objectName: "pdfToImagesPageList"
                Layout.fillWidth: true
                visible: !images.allPages
                enabled: !images.busy
                text: images.pagesText
                hint: L10n.pdfToImagesPagesHint
                error: images.pagesError
                onEdit: function(text) { images.pagesText = text }
            }
        }
        belowPanel: ZButton {
            objectName: "pdfToImagesCancel"
            KeyboardFocus.discards: true
            visible: images.busy
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            variant: "text"
            text: L10n.cancel
            onClicked: images.cancel()
        }
    }

    // A title over a row of chips; the chips do not react while busy.
    component ChipGroup: ColumnLayout {
        id: group
        property string title
        property var selected
        property var options: []
        property var onSelect: null
        property bool busy: false
        Layout.fillWidth: true
        spacing: 8
        Text {
            text: group.title
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
            font.weight: Font.Medium
        }
        ChoiceWrap {
            Layout.fillWidth: true
            enabled: !group.busy
            selected: group.selected
            options: group.options
            onSelect: group.onSelect
        }
    }
}
