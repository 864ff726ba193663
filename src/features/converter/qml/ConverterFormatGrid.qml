import QtQuick
import QtQuick.Controls
import Zuvo

// The nine output tiles in three columns. The chosen one is outlined in its
// colour; the ones not supported yet are drawn at half opacity and say so
// when tapped.
Grid {
    id: grid
    property var converter
    columns: 3
    spacing: 8
    FocusGroup.current: converter.chosenTile
    FocusGroup.selects: true
    readonly property real tileWidth: (width - 2 * spacing) / 3

    Repeater {
        model: grid.converter.tiles
        delegate: AbstractButton {
            id: tile
            required property var modelData
            required property int index
            readonly property bool chosen: grid.converter.chosenTile === index
            objectName: "converterTile_" + modelData.label
            width: grid.tileWidth
            height: 70
            opacity: modelData.supported ? 1 : 0.5
            focusPolicy: Qt.StrongFocus
            readonly property int readerRole: Accessible.RadioButton
            checked: chosen
            Accessible.name: modelData.label
            onClicked: grid.converter.chooseTile(index)
            background: Rectangle {
                radius: 12
                color: tile.chosen ? Qt.alpha(tile.modelData.color, 0.1)
                     : tile.hovered ? AppTheme.colors.surfaceAlt : AppTheme.colors.surface
                border.width: tile.visualFocus ? 2 : (tile.chosen ? 2 : 1)
                border.color: tile.visualFocus ? AppTheme.colors.info
                            : tile.chosen ? tile.modelData.color : AppTheme.colors.border
            }
            contentItem: Column {
                topPadding: 10
                spacing: 4
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    icon: tile.modelData.icon
                    size: 24
                    color: tile.modelData.color
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: tile.modelData.label
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySmallSize
                    font.weight: Font.Bold
                }
            }
        }
    }
}
