import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/tools": the whole catalog by section, narrowed by the screen's own search.
Item {
    id: screen
    objectName: "toolsScreen"
    property var route

    ToolsController { id: tools }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.implicitHeight + 8 + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        onMovementStarted: Qt.inputMethod.hide()

        ColumnLayout {
            id: content
            readonly property real inset: UiMetrics.wide ? 28 : 16
            y: 8
            width: Math.min(1100, scroller.width - 2 * inset)
            x: (scroller.width - width) / 2
            spacing: 0

            FadeSlideIn {
                Layout.fillWidth: true
                implicitHeight: heading.implicitHeight
                Text {
                    id: heading
                    width: parent.width
                    text: L10n.toolsTitle
                    color: AppTheme.colors.text
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }
            Text {
                Layout.topMargin: 4
                Layout.fillWidth: true
                text: L10n.toolsIntro
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
            SearchField {
                objectName: "toolsSearch"
                Layout.topMargin: 14
                Layout.fillWidth: true
                placeholderText: L10n.toolsSearchHint
                onTextChanged: tools.query = text
            }
            Item { Layout.preferredHeight: 16 }

            Repeater {
                model: tools.sections
                delegate: FadeSlideIn {
                    id: section
                    required property var modelData
                    objectName: "toolSection_" + modelData.category
                    delay: modelData.delay
                    Layout.fillWidth: true
                    Layout.bottomMargin: 14
                    implicitHeight: card.implicitHeight

                    Rectangle {
                        id: card
                        width: parent.width
                        implicitHeight: cardColumn.implicitHeight + 28
                        color: AppTheme.colors.surface
                        border.color: AppTheme.colors.border
                        radius: 16

                        ColumnLayout {
                            id: cardColumn
                            x: 14
                            y: 14
                            width: parent.width - 28
                            spacing: 12
                            RowLayout {
                                spacing: 12
                                ToolIcon { icon: section.modelData.icon; color: section.modelData.color; size: 44 }
                                ColumnLayout {
                                    spacing: 2
                                    Layout.fillWidth: true
                                    Text {
                                        Layout.fillWidth: true
                                        text: section.modelData.title
                                        color: AppTheme.colors.text
                                        font.pixelSize: 17
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                        Accessible.role: Accessible.Heading
                                        Accessible.name: text
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: section.modelData.subtitle
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                        color: AppTheme.colors.textMuted
                                        font.pixelSize: AppTheme.bodySmallSize
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }
                            Grid {
                                id: grid
                                objectName: "toolGrid"
                                Layout.preferredWidth: cardColumn.width
                                readonly property real cellWidth: tools.cellWidth(cardColumn.width, columns)
                                columns: tools.columnsFor(cardColumn.width)
                                columnSpacing: 10
                                rowSpacing: 10
                                Repeater {
                                    model: section.modelData.tools
                                    delegate: ToolRow {
                                        required property var modelData
                                        entry: modelData
                                        width: grid.cellWidth
                                        onActivated: ToolCatalog.open(modelData, screen)
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "toolsNoMatch"
                visible: tools.noMatch
                Layout.fillWidth: true
                Layout.topMargin: 32
                Layout.bottomMargin: 32
                text: L10n.toolsNoMatch
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
