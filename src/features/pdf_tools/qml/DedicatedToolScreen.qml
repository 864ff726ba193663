import QtQuick
import Zuvo

// The layout every dedicated tool screen shares: header, file card, the
// screen's own content once a file is loaded, the action panel in the
// 340 px side column with whatever the screen puts under it, and a drop area
// over the whole screen (also while busy). The screen gives its controller,
// its texts and its parts; the action is the controller's run() unless the
// screen names another. A screen with its own way of showing its input
// (merge's list, split's file box) puts it in place of the file card.
Item {
    id: frame
    property DedicatedToolController controller
    property string titleA
    property string titleB
    property string subtitle
    property color accent: AppTheme.colors.primary
    property string actionLabel
    property string actionIcon: "check"
    property var action: function() { frame.controller.run() }
    property string actionDetail: controller.progressText
    property Component headerTrailing: null
    property Component inputCard: null
    // False where the header offers "Change PDF" instead of the file card.
    property bool fileChangeable: true
    property Component content: null
    property Component belowPanel: null

    Component.onCompleted: controller.start()

    ToolScreenLayout {
        anchors.fill: parent
        sideWidth: 340
        main: Column {
            spacing: 20
            ToolHeader {
                width: parent.width
                titleA: frame.titleA
                titleB: frame.titleB
                subtitle: frame.subtitle
                trailing: frame.headerTrailing
            }
            Loader {
                width: parent.width
                active: frame.inputCard !== null
                visible: active
                sourceComponent: frame.inputCard
            }
            PdfFileCard {
                objectName: "pdfFileCard"
                visible: frame.inputCard === null
                width: parent.width
                accent: frame.accent
                prompt: L10n.toolDropPdfPrompt
                onPick: function() { frame.controller.pick() }
                fileName: frame.controller.loaded ? frame.controller.fileName : ""
                detail: frame.controller.fileDetail
                dragging: frame.controller.dragging
                busy: frame.controller.busy
                changeable: frame.fileChangeable
            }
            Loader {
                objectName: "toolContent"
                width: parent.width
                active: frame.controller.loaded && frame.content !== null
                visible: active
                sourceComponent: frame.content
            }
        }
        side: Column {
            spacing: 12
            ToolActionPanel {
                objectName: "toolActionPanel"
                width: parent.width
                status: frame.controller.status
                detail: frame.actionDetail
                actionLabel: frame.actionLabel
                actionIcon: frame.actionIcon
                onAction: frame.controller.ready ? frame.action : null
                busy: frame.controller.busy
                stopped: frame.controller.stopped
            }
            Loader {
                width: parent.width
                active: frame.belowPanel !== null
                visible: active
                sourceComponent: frame.belowPanel
            }
        }
    }

    DropArea {
        objectName: "toolDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accept(Qt.CopyAction); frame.controller.dragEntered() }
        onExited: frame.controller.dragLeft()
        onDropped: function(drop) { frame.controller.drop(drop.urls) }
    }
}
