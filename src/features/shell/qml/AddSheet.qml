import QtQuick
import QtQuick.Controls
import Zuvo

// The narrow shell's add sheet: open a PDF, or any tool of the catalog.
ZPopup {
    id: sheet
    objectName: "addSheet"
    name: L10n.addSheetTitle
    property Item shellView
    modal: true
    padding: 0
    width: parent ? parent.width / scale : 0
    readonly property real maxHeight: parent ? parent.height / scale * 0.82 : 0
    height: Math.min(content.implicitHeight + 40, maxHeight)
    x: 0
    y: parent ? parent.height - height * scale : 0

    // Popups run a Transition whatever its `enabled` says: reduced motion
    // takes the transition away, so the sheet opens at once.
    enter: UiMetrics.reduceMotion ? null : slideIn
    readonly property Transition slideIn: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {}
    background: Rectangle {
        color: AppTheme.colors.surface
        radius: 16
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: content
            x: 16
            y: 24
            width: sheet.width - 32
            spacing: 16
            Text {
                width: parent.width
                text: L10n.addSheetTitle
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleLargeSize
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            PrimaryButton {
                objectName: "addSheetOpenPdf"
                width: parent.width
                label: L10n.openPdf
                iconName: "folder_open"
                callback: function() {
                    sheet.close()
                    OpenActions.pickAndOpenPdf(sheet.shellView)
                }
            }
            Grid {
                id: grid
                objectName: "addSheetGrid"
                columns: 3
                spacing: 10
                readonly property real cell: (parent.width - 20) / 3
                Repeater {
                    model: ToolCatalog.entries
                    delegate: ToolTile {
                        required property var modelData
                        width: grid.cell
                        height: grid.cell / 0.95
                        compact: true
                        iconName: modelData.icon
                        color: modelData.color
                        title: modelData.title
                        onTapAction: function() {
                            sheet.close()
                            ToolCatalog.open(modelData, sheet.shellView)
                        }
                    }
                }
            }
        }
    }
}
