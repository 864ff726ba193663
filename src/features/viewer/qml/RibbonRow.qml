import QtQuick
import QtQuick.Controls
import Zuvo

// One tab's groups in a row that scrolls sideways, with rules between groups.
Flickable {
    id: row
    required property RibbonModel ribbonModel
    property int tab: 0
    readonly property var groups: tab >= 0 && tab < ribbonModel.tabs.length ? ribbonModel.tabs[tab].groups : []
    contentWidth: content.width
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Row {
        id: content
        height: row.height
        leftPadding: 8
        rightPadding: 8
        Repeater {
            model: row.groups
            delegate: Row {
                id: group
                required property var modelData
                required property int index
                height: content.height
                Rectangle {
                    visible: group.index > 0
                    width: 1
                    height: 52
                    anchors.verticalCenter: parent.verticalCenter
                    color: AppTheme.colors.border
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 6
                    rightPadding: 6
                    spacing: 2
                    Repeater {
                        model: group.modelData
                        delegate: RibbonCommandTile {
                            required property var modelData
                            required property int index
                            command: modelData
                            // The bottom bar and the panels have some of the same commands.
                            Accessible.name: L10n.deskRibbonCommand(modelData.label, row.ribbonModel.tabs[row.tab].label)
                            onTriggered: row.ribbonModel.run(row.tab, group.index, index)
                        }
                    }
                }
            }
        }
    }
}
