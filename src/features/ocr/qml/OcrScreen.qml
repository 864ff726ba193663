import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/ocr": a PDF or a picture, its text language, the page being recognised,
// the recognised text and its three outputs.
Item {
    id: screen
    objectName: "ocrScreen"
    property var route

    OcrController { id: ocr; objectName: "toolState"; view: screen }

    readonly property bool working: ocr.busy || ocr.saving

    Component.onCompleted: ocr.start()

    ToolScreenLayout {
        anchors.fill: parent
        sideWidth: 340
        main: Column {
            spacing: 20
            ToolHeader {
                width: parent.width
                titleA: L10n.ocrTitleA
                titleB: L10n.ocrTitleB
                subtitle: L10n.ocrSubtitle
            }
            PdfFileCard {
                objectName: "pdfFileCard"
                width: parent.width
                accent: "#C93F85"
                prompt: L10n.ocrDropPrompt
                onPick: function() { ocr.choose() }
                fileName: ocr.loaded ? ocr.fileName : ""
                detail: ocr.fileDetail
                picture: ocr.pictureLoaded
                dragging: ocr.dragging
                busy: screen.working
            }
            OcrProgress {
                objectName: "ocrProgress"
                width: parent.width
                visible: ocr.busy && ocr.hasPreview
            }
            OptionCard {
                objectName: "ocrLanguageCard"
                width: parent.width
                visible: ocr.loaded
                title: L10n.ocrLanguageTitle
                ChoiceWrap {
                    objectName: "ocrLanguages"
                    label: L10n.ocrLanguageTitle
                    Layout.fillWidth: true
                    enabled: !ocr.busy
                    opacity: enabled ? 1 : 0.6
                    selected: ocr.language
                    options: [
                        { value: OcrController.Auto, label: L10n.ocrLanguageAuto },
                        { value: OcrController.Es, label: L10n.ocrLanguageEs },
                        { value: OcrController.En, label: L10n.ocrLanguageEn }
                    ]
                    onSelect: function(value) { ocr.language = value }
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.ocrOnDevice
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
            OptionCard {
                objectName: "ocrResultCard"
                width: parent.width
                visible: ocr.hasResults
                title: L10n.ocrResultTitle
                ScrollView {
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.min(resultText.implicitHeight, 360)
                    visible: ocr.fullText !== ""
                    clip: true
                    // Wrapped text takes the view's width; sized by its own
                    // width it would feed back into that width.
                    contentWidth: availableWidth
                    TextArea {
                        id: resultText
                        objectName: "ocrText"
                        text: ocr.fullText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: AppTheme.colors.text
                        selectionColor: AppTheme.colors.primary
                        selectedTextColor: "white"
                        font.pixelSize: AppTheme.bodySize
                        padding: 0
                        background: null
                    }
                }
                Text {
                    Layout.fillWidth: true
                    visible: ocr.fullText === ""
                    text: L10n.ocrNoText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySize
                    wrapMode: Text.Wrap
                }
            }
        }
        side: Column {
            spacing: 12
            ToolActionPanel {
                objectName: "toolActionPanel"
                width: parent.width
                status: ocr.status
                detail: ocr.busyDetail
                actionLabel: L10n.ocrAction
                actionIcon: "document_scanner"
                onAction: ocr.ready ? function() { ocr.run() } : null
                busy: screen.working
                stopped: ocr.stopped
            }
            ZButton {
                objectName: "ocrCancel"
                KeyboardFocus.discards: true
                visible: ocr.busy
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "text"
                text: L10n.cancel
                onClicked: ocr.cancel()
            }
            Repeater {
                model: ocr.hasText && !ocr.busy ? [
                    { name: "ocrCopy", icon: "content_copy", label: L10n.ocrCopy, act: function() { ocr.copyText() } },
                    { name: "ocrSaveTxt", icon: "description", label: L10n.ocrSaveTxt, act: function() { ocr.saveText() } },
                    { name: "ocrSaveSearchable", icon: "picture_as_pdf", label: L10n.ocrSaveSearchable, act: function() { ocr.saveSearchable() } }
                ] : []
                delegate: ZButton {
                    required property var modelData
                    objectName: modelData.name
                    width: parent.width
                    variant: "outlined"
                    iconName: modelData.icon
                    text: modelData.label
                    enabled: !ocr.saving
                    onClicked: modelData.act()
                }
            }
        }
    }

    DropArea {
        objectName: "toolDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accept(Qt.CopyAction); ocr.dragEntered() }
        onExited: ocr.dragLeft()
        onDropped: function(drop) { ocr.dropFiles(drop.urls) }
    }

    // The page being recognised: its picture, its number and the bar.
    component OcrProgress: Rectangle {
        implicitHeight: 96 + 32
        radius: 16
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        RowLayout {
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16
            Rectangle {
                Layout.preferredWidth: 72
                Layout.preferredHeight: 96
                radius: 8
                clip: true
                color: AppTheme.colors.surfaceVariant
                border.color: AppTheme.colors.border
                ImageThumbnail {
                    objectName: "ocrPreview"
                    anchors.fill: parent
                    anchors.margins: 1 // inside the border: a white page would hide it
                    bytesFrom: ocr
                    bytesProperty: "preview"
                    fillMode: ImageThumbnail.Crop
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    Layout.fillWidth: true
                    text: ocr.previewTitle
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.titleMediumSize
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                ProgressBar {
                    id: bar
                    objectName: "ocrProgressBar"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: ocr.progressFraction
                    background: Rectangle {
                        implicitHeight: 6
                        radius: 3
                        color: AppTheme.colors.surfaceVariant
                    }
                    contentItem: Item {
                        implicitHeight: 6
                        Rectangle {
                            width: bar.visualPosition * parent.width
                            height: parent.height
                            radius: 3
                            color: AppTheme.colors.primary
                        }
                    }
                }
            }
        }
    }
}
