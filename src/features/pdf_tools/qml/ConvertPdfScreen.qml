import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/convert-pdf": the target tiles, and the format sheet on arrival unless
// the route's "to" named a target.
Item {
    id: screen
    objectName: "convertPdfScreen"
    property var route

    ConvertPdfController { id: convert; objectName: "toolState"; view: screen }

    Component.onCompleted: convert.begin(screen.route && screen.route.query && screen.route.query.to !== undefined
                                         ? String(screen.route.query.to) : "")

    DedicatedToolScreen {
        anchors.fill: parent
        controller: convert
        titleA: L10n.convertTitleA
        titleB: L10n.convertTitleB
        subtitle: L10n.convertSubtitle
        accent: "#2F6FEB"
        actionLabel: L10n.convertAction
        actionIcon: "swap_horiz"
        content: OptionCard {
            Flow {
                id: tiles
                objectName: "convertTargets"
                FocusGroup.current: convert.targets.findIndex(target => target.value === convert.target)
                FocusGroup.selects: true
                Layout.fillWidth: true
                spacing: 10
                readonly property int columns: width >= 620 ? 3 : (width >= 380 ? 2 : 1)
                readonly property real tileWidth: (width - (columns - 1) * spacing) / columns
                Repeater {
                    model: convert.targets
                    delegate: AbstractButton {
                        id: tile
                        required property var modelData
                        readonly property bool chosen: convert.target === modelData.value
                        objectName: "convertTarget_" + modelData.value
                        width: tiles.tileWidth
                        implicitHeight: tileColumn.implicitHeight + 28
                        focusPolicy: Qt.StrongFocus
                        readonly property int readerRole: Accessible.RadioButton
                        checked: chosen
                        Accessible.name: modelData.label
                        onClicked: if (!convert.busy) convert.target = modelData.value
                        background: Rectangle {
                            radius: 12
                            color: tile.chosen ? AppTheme.colors.primarySoft : AppTheme.colors.surfaceVariant
                            border.width: tile.visualFocus ? 2 : (tile.chosen ? 1.5 : 0)
                            border.color: tile.visualFocus ? AppTheme.colors.info : AppTheme.colors.primary
                        }
                        contentItem: Item {
                            ColumnLayout {
                                id: tileColumn
                                x: 14
                                y: 14
                                width: parent.width - 28
                                spacing: 6
                                Icon {
                                    icon: tile.modelData.icon
                                    size: 26
                                    color: tile.chosen ? AppTheme.colors.primary : AppTheme.colors.textMuted
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: tile.modelData.label
                                    color: AppTheme.colors.text
                                    font.pixelSize: AppTheme.bodySize
                                    font.weight: Font.Medium
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: tile.modelData.description
                                    color: AppTheme.colors.textMuted
                                    font.pixelSize: AppTheme.bodySmallSize
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    icon: "info"
                    size: 18
                    color: AppTheme.colors.textMuted
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.convertLayoutNote
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    FormatSheet {
        id: sheet
        parent: Overlay.overlay
        rows: convert.sheetRows
        onChosen: function(value) { convert.chooseFormat(value) }
        onClosed: convert.dismissFormatSheet()
    }
    Connections {
        target: convert
        function onChanged() {
            if (convert.formatSheetOpen && !sheet.visible)
                sheet.open()
        }
    }
}
