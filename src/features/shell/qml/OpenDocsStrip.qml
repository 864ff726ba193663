import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One chip per open document, newest in view; empty, it takes no space.
// Chips take their whole names while all fit in `room`; past that the
// longest narrow first, and only then does the strip scroll, so a few
// documents show whole chips rather than one cut at the left edge.
ListView {
    id: strip
    objectName: "openDocsStrip"
    property real room: 220
    readonly property real chipCap: UiKit.stripItemWidth(room, model.map(d => naturalWidth(d.name)), spacing, kMinChip)
    readonly property real kMinChip: 110
    readonly property real kMaxName: 140
    // Margins, badge, gaps and close mark around the name, and a little air.
    readonly property real kChrome: 8 + 20 + 8 + 8 + 16 + 8 + 4
    function naturalWidth(name) { return Math.min(220, Math.ceil(Math.min(nameFont.advanceWidth(name), kMaxName)) + kChrome) }
    FontMetrics {
        id: nameFont
        font.pixelSize: 13
        font.weight: Font.Medium
    }
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    model: OpenActions.openDocuments
    implicitWidth: count === 0 ? 0 : contentWidth
    implicitHeight: 36
    boundsBehavior: Flickable.StopAtBounds
    onCountChanged: Qt.callLater(positionViewAtEnd)
    Component.onCompleted: positionViewAtEnd()

    delegate: Rectangle {
        id: chip
        required property var modelData
        width: Math.min(strip.naturalWidth(modelData.name), strip.chipCap)
        height: 36
        radius: 10
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.primary
        MouseArea {
            anchors.fill: parent
            onClicked: OpenActions.showDocument(chip.modelData)
        }
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            PdfBadge { size: 20 }
            Text {
                objectName: "openDocChipName"
                Layout.fillWidth: true
                Layout.maximumWidth: strip.kMaxName
                text: chip.modelData.name
                color: AppTheme.colors.text
                font.pixelSize: 13
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Icon {
                icon: "close"
                size: 16
                color: AppTheme.colors.textMuted
                Accessible.name: L10n.closeDocument
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: OpenActions.removeDocument(chip.modelData)
                }
            }
        }
    }
}
