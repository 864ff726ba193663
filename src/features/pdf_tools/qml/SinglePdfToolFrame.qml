import QtQuick
import Zuvo

// The view of every one-file PDF tool: header, file card, the tool's
// preview and options, and the action panel, over a drop area covering the
// whole screen. The tool's screen gives its state (`tool`), its `options`
// and optionally a `preview`.
Item {
    id: frame
    property SinglePdfToolState tool
    property Component options: null
    property Component preview: null
    property real sideWidth: 360

    Component.onCompleted: tool.start()

    ToolScreenLayout {
        anchors.fill: parent
        sideWidth: frame.sideWidth
        main: Column {
            spacing: 20
            ToolHeader {
                width: parent.width
                titleA: frame.tool.titleA
                titleB: frame.tool.titleB
                subtitle: frame.tool.subtitle
            }
            PdfFileCard {
                objectName: "pdfFileCard"
                width: parent.width
                compact: frame.tool.loaded
                accent: frame.tool.toolColor
                prompt: L10n.toolDropPdfPrompt
                onPick: function() { frame.tool.pick() }
                fileName: frame.tool.loaded ? frame.tool.fileName : ""
                detail: frame.tool.fileDetail
                dragging: frame.tool.dragging
                busy: frame.tool.busy
            }
            Loader {
                width: parent.width
                active: frame.tool.loaded && frame.preview !== null
                visible: active
                sourceComponent: frame.preview
            }
        }
        side: Column {
            spacing: 20
            Loader {
                objectName: "toolOptions"
                width: parent.width
                active: frame.tool.loaded && frame.options !== null
                visible: active
                sourceComponent: frame.options
            }
            ToolActionPanel {
                objectName: "toolActionPanel"
                width: parent.width
                status: frame.tool.status
                detail: frame.tool.progressText
                actionLabel: frame.tool.actionLabel
                actionIcon: frame.tool.actionIcon
                onAction: frame.tool.actionEnabled ? function() { frame.tool.run() } : null
                busy: frame.tool.busy
            }
        }
    }

    DropArea {
        objectName: "toolDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accept(Qt.CopyAction); frame.tool.dragEntered() }
        onExited: frame.tool.dragLeft()
        onDropped: function(drop) { frame.tool.drop(drop.urls) }
    }
}
