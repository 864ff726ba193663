import QtQuick
import QtQuick.Controls
import Zuvo

// The four mode tiles: the converter itself, and three that hand the first
// selected image to an image tool. Narrower than 640 px they form one row
// that scrolls sideways; otherwise they wrap, six to a row.
Item {
    id: modes
    property var tiles: []
    property var onOpen: null // called with a tile's route
    readonly property bool scrolls: width < 640
    readonly property real spacing: 12
    readonly property real tileWidth: scrolls ? 132 : (width - 5 * spacing) / 6
    readonly property real tileHeight: 128

    implicitHeight: tileHeight

    Flickable {
        anchors.fill: parent
        contentWidth: strip.width
        flickableDirection: Flickable.HorizontalFlick
        interactive: modes.scrolls
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // One Tab stop, the mode in use, read as the chosen one of four; the
        // arrows only move, since choosing another mode opens its tool:
        // Enter or Space does that.
        Row {
            id: strip
            spacing: modes.spacing
            FocusGroup.current: modes.tiles.findIndex(tile => tile.active)
            Repeater {
                model: modes.tiles
                delegate: AbstractButton {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "converterMode_" + index
                    width: modes.tileWidth
                    height: modes.tileHeight
                    focusPolicy: Qt.StrongFocus
                    readonly property int readerRole: Accessible.RadioButton
                    checked: modelData.active
                    // As the tile reads: the sidebar has a "Compress" of its own.
                    Accessible.name: modelData.title + ". " + modelData.sub
                    onClicked: if (modelData.route !== "" && typeof modes.onOpen === "function") modes.onOpen(modelData.route)
                    background: Rectangle {
                        radius: 14
                        color: tile.modelData.active ? Qt.alpha(tile.modelData.color, 0.08)
                             : tile.hovered ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface
                        border.width: tile.visualFocus ? 2 : 1
                        border.color: tile.visualFocus ? AppTheme.colors.info
                                    : tile.modelData.active ? Qt.alpha(tile.modelData.color, 0.5) : AppTheme.colors.border
                    }
                    contentItem: Column {
                        topPadding: 12
                        spacing: 6
                        ToolIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            icon: tile.modelData.icon
                            color: tile.modelData.color
                            size: 46
                        }
                        Text {
                            width: tile.width - 16
                            x: 8
                            text: tile.modelData.title
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.text
                            font.pixelSize: AppTheme.bodySize
                            font.weight: Font.Bold
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                        }
                        Text {
                            width: tile.width - 16
                            x: 8
                            text: tile.modelData.sub
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.textMuted
                            font.pixelSize: AppTheme.bodySmallSize
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
