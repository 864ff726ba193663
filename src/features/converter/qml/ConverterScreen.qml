import QtQuick
import QtQuick.Controls
import Zuvo

// "/convert": the batch image converter. A list of images on the left, the
// output settings and the run button on the right (below, on a narrow
// window, with the run button kept at the bottom); the mode tiles hand an
// image to the image tools.
Item {
    id: screen
    objectName: "converterScreen"
    property var route
    readonly property color accent: "#0F8E86"
    readonly property bool wide: UiMetrics.wide
    // The shell's floating bar covers the bottom of a narrow window.
    readonly property real bottomInset: wide ? 0 : 66 + 12

    ConverterController { id: controller; objectName: "toolState"; view: screen }

    Component.onCompleted: controller.start(screen.route && screen.route.query && screen.route.query.to !== undefined
                                           ? String(screen.route.query.to) : "")

    function openTool(route) { controller.openTool(route) }

    WorkAnnouncement {
        objectName: "workAnnouncement"
        busy: controller.busy
        progressText: controller.busy ? controller.runLabel : ""
        stopped: controller.stopped
    }

    ToolScreenLayout {
        anchors.fill: parent
        anchors.bottomMargin: screen.wide ? 0 : runBar.height + screen.bottomInset
        sideWidth: 340
        columnScroll: true
        main: Column {
            spacing: 20
            ConverterHeader { width: parent.width; converter: controller }
            ConverterModeTiles { width: parent.width; tiles: controller.modeTiles; onOpen: function(route) { screen.openTool(route) } }
            ConverterImageList { width: parent.width; converter: controller; accent: screen.accent }
        }
        side: Column {
            spacing: 16
            ConverterSettingsPanel { width: parent.width; converter: controller }
            PrimaryButton {
                objectName: "converterRun"
                visible: screen.wide
                width: parent.width
                label: controller.runLabel
                iconName: "sync"
                busy: controller.busy
                callback: controller.canRun ? function() { controller.run() } : null
            }
            ZButton {
                objectName: "converterCancel"
                KeyboardFocus.discards: true
                visible: controller.busy
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "text"
                text: L10n.converterCancel
                enabled: !controller.cancelled
                onClicked: controller.cancel()
            }
            Row {
                width: parent.width
                spacing: 8
                Icon { id: lockIcon; icon: "lock_outline"; size: 18; color: AppTheme.colors.textMuted }
                Text {
                    width: parent.width - lockIcon.width - 8
                    text: L10n.homePrivacyText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Rectangle {
        id: runBar
        visible: !screen.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: screen.bottomInset
        height: visible ? 52 + 24 : 0
        color: AppTheme.colors.background
        PrimaryButton {
            objectName: "converterRunNarrow"
            x: 16
            y: 12
            width: parent.width - 32
            label: controller.runLabel
            iconName: "sync"
            busy: controller.busy
            callback: controller.canRun ? function() { controller.run() } : null
        }
    }

    ConverterEditSheet {
        id: sheet
        parent: Overlay.overlay
        heading: controller.editSheetTitle
        rows: controller.editSheetRows
        onChosen: function(edit) { controller.chooseEdit(edit) }
        onClosed: controller.dismissEditSheet()
    }
    Connections {
        target: controller
        function onChanged() {
            if (controller.editSheetOpen && !sheet.visible)
                sheet.open()
        }
    }

    DropArea {
        objectName: "toolDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accept(Qt.CopyAction); controller.dragEntered() }
        onExited: controller.dragLeft()
        onDropped: function(drop) { controller.drop(drop.urls) }
    }
}
