import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// Nine tool tiles, the document's properties and the quick actions.
Rectangle {
    id: panel
    required property ViewerController viewer
    radius: 12
    color: AppTheme.colors.surface
    border.color: AppTheme.colors.border

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 4
            Layout.preferredHeight: 44
            Text {
                Layout.fillWidth: true
                text: L10n.panelPdfTools
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "deskToolsHide"
                contentItem: Icon { icon: "chevron_right"; size: 20; color: AppTheme.colors.textMuted }
                Accessible.name: L10n.panelHide + ": " + L10n.panelPdfTools
                ZToolTip { visible: parent.hovered; text: L10n.panelHide }
                onClicked: panel.viewer.hideToolsPanel()
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: body.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: body
                width: parent.width
                spacing: 12
                topPadding: 4
                bottomPadding: 12

                Grid {
                    id: grid
                    x: 12
                    columns: 3
                    columnSpacing: 8
                    rowSpacing: 8
                    readonly property real tileWidth: (body.width - 24 - 16) / 3
                    Repeater {
                        model: [
                            { label: L10n.toolEditPdfTitle, icon: "edit", color: "#D93A42", editor: "text" },
                            { label: L10n.ribbonComment, icon: "chat_bubble_outline", color: "#C77A0B", editor: "highlight" },
                            { label: L10n.ribbonOrganize, icon: "view_module", color: "#2F6FEB", route: "/organize" },
                            { label: L10n.ribbonConvert, icon: "swap_horiz", color: "#7A55E0", route: "/convert-pdf" },
                            { label: L10n.ribbonProtect, icon: "lock", color: "#16845B", route: "/protect" },
                            { label: L10n.toolSignTitle, icon: "draw", color: "#C93F85", editor: "signature" },
                            { label: L10n.toolOcrTitle, icon: "document_scanner", color: "#0F8E86", route: "/ocr" },
                            { label: L10n.toolCompressTitle, icon: "compress", color: "#C77A0B", route: "/compress" },
                            { label: L10n.ribbonMore, icon: "more_horiz", color: "#2F6FEB", more: true }
                        ]
                        delegate: AbstractButton {
                            id: tile
                            required property var modelData
                            objectName: "deskToolTile-" + (modelData.editor || modelData.route || "more")
                            width: grid.tileWidth
                            height: grid.tileWidth / 0.92
                            Accessible.name: modelData.label
                            background: Rectangle {
                                radius: 12
                                color: tile.hovered ? AppTheme.colors.surfaceAlt : "transparent"
                            }
                            contentItem: Column {
                                spacing: 8
                                topPadding: (tile.height - 46 - 8 - 16) / 2
                                ToolArt {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    icon: tile.modelData.icon
                                    color: tile.modelData.color
                                    size: 46
                                    byIcon: false
                                }
                                Text {
                                    width: tile.width - 4
                                    horizontalAlignment: Text.AlignHCenter
                                    text: tile.modelData.label
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    color: AppTheme.colors.text
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                            onClicked: {
                                if (modelData.more) panel.viewer.openMore()
                                else if (modelData.editor) panel.viewer.openEditor(modelData.editor)
                                else panel.viewer.openToolWithDocument(modelData.route)
                            }
                        }
                    }
                }

                Rectangle { x: 12; width: body.width - 24; height: 1; color: AppTheme.colors.border }

                Row {
                    x: 16
                    spacing: 8
                    Icon { icon: "description"; size: 18; color: AppTheme.colors.accent }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.ribbonDocumentProperties
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.colors.text
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                }
                // Labels down the first column, as wide as the longest one reads
                // in the interface language; values beside them take the rest.
                GridLayout {
                    x: 16
                    width: body.width - 32
                    flow: GridLayout.TopToBottom
                    rows: facts.model.length
                    columnSpacing: 6
                    rowSpacing: 8
                    Repeater {
                        id: facts
                        model: [
                            { key: "name", label: L10n.panelName, value: panel.viewer.displayName },
                            { key: "pages", label: L10n.deskPages,
                              value: panel.viewer.pageCount > 0 ? String(panel.viewer.pageCount) : "–" },
                            { key: "size", label: L10n.panelFileSize,
                              value: panel.viewer.formatFileSize(panel.viewer.fileSize) },
                            { key: "format", label: L10n.panelFormat, value: "PDF" },
                            { key: "modified", label: L10n.panelModified,
                              value: panel.viewer.formatModified(panel.viewer.modified, L10n.languageCode) }
                        ]
                        delegate: Text {
                            required property var modelData
                            objectName: "deskPropLabel-" + modelData.key
                            Layout.minimumWidth: implicitWidth
                            text: modelData.label
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.textMuted
                            font.pixelSize: 12
                        }
                    }
                    Repeater {
                        model: facts.model
                        delegate: Text {
                            required property var modelData
                            objectName: "deskProp-" + modelData.key
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            text: modelData.value
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.text
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }

        // The foot stays put while the tiles and properties scroll.
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: AppTheme.colors.border }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 12
            spacing: 8
            Text {
                text: L10n.panelQuickActions
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [
                        { key: "print", icon: "print", label: L10n.viewerPrint },
                        { key: "save", icon: "save_alt", label: L10n.viewerSaveAs }
                    ]
                    delegate: AbstractButton {
                        id: quick
                        required property var modelData
                        objectName: "deskQuick-" + modelData.key
                        Layout.fillWidth: true
                        implicitHeight: 40
                        Accessible.name: modelData.label
                        background: Rectangle {
                            radius: 10
                            color: quick.hovered ? AppTheme.colors.surfaceAlt : AppTheme.colors.background
                            border.color: AppTheme.colors.border
                        }
                        contentItem: Item {
                            Row {
                                anchors.centerIn: parent
                                spacing: 6
                                Icon { icon: quick.modelData.icon; size: 18; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: quick.modelData.label
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    color: AppTheme.colors.text
                                    font.pixelSize: 13
                                }
                            }
                        }
                        onClicked: modelData.key === "print" ? panel.viewer.print() : panel.viewer.saveCopy()
                    }
                }
            }
            Button {
                id: shareFile
                objectName: "deskQuick-share"
                Layout.fillWidth: true
                Accessible.name: L10n.viewerShareFile
                contentItem: Item {
                    implicitHeight: 22
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        Icon { icon: "share"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.viewerShareFile
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: "white"
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                    }
                }
                background: Rectangle {
                    implicitHeight: 42
                    radius: 10
                    color: shareFile.hovered ? AppTheme.colors.primaryHover : AppTheme.colors.primary
                }
                onClicked: panel.viewer.share()
            }
        }
    }
}
