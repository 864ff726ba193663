import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Zuvo

// "/scan": photos of a paper document, one per page, as a grid of numbered
// tiles to turn or remove, one look for all, and one PDF. One centred
// column; the state is the controller's.
Item {
    id: screen
    objectName: "scanScreen"
    property var route

    ScanController { id: scan; objectName: "toolState"; view: screen }

    Component.onCompleted: scan.start()

    WorkAnnouncement {
        objectName: "workAnnouncement"
        busy: scan.busy
        startText: L10n.toolConverting
    }

    Flickable {
        id: page
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Narrow, the shell's floating bar lies over the bottom of the page.
        contentHeight: column.implicitHeight + 12 + 32 + (UiMetrics.wide ? 0 : 66 + 12)
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            readonly property real inset: UiMetrics.wide ? 28 : 16
            width: Math.min(820, page.width - 2 * inset)
            x: Math.round((page.width - width) / 2)
            y: 12
            spacing: 20

            ToolHeader {
                Layout.fillWidth: true
                titleA: L10n.scanTitleA
                titleB: L10n.scanTitleB
                subtitle: L10n.scanSubtitle
            }
            ZButton {
                objectName: "scanChooseImages"
                Layout.fillWidth: true
                variant: "outlined"
                iconName: "photo_library"
                text: L10n.scanChooseImages
                enabled: !scan.busy
                onClicked: scan.pickImages()
            }
            EmptyState {
                objectName: "scanEmpty"
                Layout.fillWidth: true
                visible: scan.pageCount === 0
                icon: "document_scanner"
                title: L10n.scanNoPages
                message: L10n.scanNoPagesMessage
            }
            Flow {
                id: grid
                objectName: "scanGrid"
                Layout.fillWidth: true
                visible: scan.pageCount > 0
                spacing: 10
                // As many columns as fit at most 170 px wide each.
                readonly property int columns: Math.max(1, Math.ceil((width + spacing) / (170 + spacing)))
                readonly property real tileWidth: Math.floor((width - (columns - 1) * spacing) / columns)
                Repeater {
                    model: scan.pages
                    delegate: PageTile {}
                }
            }
            OptionCard {
                objectName: "scanFilterCard"
                Layout.fillWidth: true
                visible: scan.pageCount > 0
                title: L10n.scanFilter
                ChoiceWrap {
                    objectName: "scanFilterChips"
                    Layout.fillWidth: true
                    enabled: !scan.busy
                    labelWeight: Font.DemiBold
                    selected: scan.filter
                    options: [
                        { value: 0, label: L10n.scanColor },
                        { value: 1, label: L10n.scanGrayscale },
                        { value: 2, label: L10n.scanBlackWhite }
                    ]
                    onSelect: function(value) { scan.filter = value }
                }
            }
            PrimaryButton {
                objectName: "scanCreate"
                Layout.fillWidth: true
                label: scan.createLabel
                iconName: "picture_as_pdf"
                busy: scan.busy
                callback: scan.canCreate ? function() { scan.create() } : null
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    icon: "verified_user"
                    size: 18
                    color: AppTheme.colors.success
                }
                Text {
                    objectName: "scanOnDevice"
                    Layout.fillWidth: true
                    text: L10n.scanOnDevice
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // One page: the photo cut to the tile, turned as it will be made, its
    // number at the bottom left, turn and remove at the top right.
    component PageTile: Item {
        id: tile
        required property int index
        required property int quarterTurns
        required property int position
        objectName: "scanPage" + index
        width: grid.tileWidth
        height: Math.round(grid.tileWidth * 4 / 3)

        Item {
            id: picture
            anchors.fill: parent
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: picture.width; height: picture.height; radius: 12 }
            }
            Rectangle { anchors.fill: parent; color: AppTheme.colors.surfaceVariant }
            ImageThumbnail {
                objectName: "scanPageImage"
                anchors.fill: parent
                // From the model in C++: a role's bytes would stay in the script engine.
                model: scan.pages
                modelRow: tile.index
                modelRole: "bytes"
                decodeWidth: 400
                fillMode: ImageThumbnail.Crop
                quarterTurns: tile.quarterTurns
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            width: Math.max(height, number.implicitWidth + 14)
            height: 24
            radius: 12
            color: Qt.rgba(0, 0, 0, 0.62)
            Text {
                id: number
                objectName: "scanPageNumber"
                anchors.centerIn: parent
                text: tile.position
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: "white"
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        Row {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            spacing: 6
            TileButton {
                objectName: "scanPageRotate"
                glyph: "rotate_right"
                tip: L10n.scanRotate
                page: tile.position
                onClicked: scan.turnPage(tile.index)
            }
            TileButton {
                objectName: "scanPageRemove"
                KeyboardFocus.discards: true
                glyph: "close"
                tip: L10n.scanRemove
                page: tile.position
                onClicked: scan.removePage(tile.index)
            }
        }
    }

    component TileButton: ToolButton {
        id: button
        property string glyph
        property string tip
        property int page
        enabled: !scan.busy
        implicitWidth: 30
        implicitHeight: 30
        focusPolicy: Qt.StrongFocus
        contentItem: Icon { icon: button.glyph; size: 18; color: "white"; opacity: button.enabled ? 1 : 0.5 }
        background: Rectangle {
            radius: 15
            color: button.down ? Qt.rgba(0, 0, 0, 0.8) : button.hovered ? Qt.rgba(0, 0, 0, 0.72) : Qt.rgba(0, 0, 0, 0.55)
            border.width: button.visualFocus ? 2 : 0
            border.color: AppTheme.colors.info
        }
        // Every tile has one: the reader hears which page it acts on.
        Accessible.name: tip + ": " + L10n.viewerPageOf(page, scan.pageCount)
        ZToolTip { visible: button.hovered; text: button.tip }
    }
}
