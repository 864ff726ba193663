import QtQuick
import QtQuick.Controls
import Zuvo

// Eleven chips handing the document to the page editor or a tool.
Rectangle {
    id: strip
    required property ViewerController viewer
    implicitHeight: 64
    color: AppTheme.colors.surface

    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.colors.border
    }

    Flickable {
        objectName: "viewerToolStrip"
        anchors.fill: parent
        anchors.topMargin: 1
        contentWidth: chips.width
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Row {
            id: chips
            height: strip.height - 1
            Repeater {
                model: [
                    { label: L10n.viewerAddText, icon: "text_fields", editor: "text" },
                    { label: L10n.viewerHighlight, icon: "border_color", editor: "highlight" },
                    { label: L10n.viewerDraw, icon: "gesture", editor: "ink" },
                    { label: L10n.viewerShapes, icon: "crop_square", editor: "rect" },
                    { label: L10n.toolSignTitle, icon: "history_edu", editor: "signature" },
                    { label: L10n.toolCoverTitle, icon: "visibility_off", editor: "redact" },
                    { label: L10n.toolCompressTitle, icon: "compress", route: "/compress" },
                    { label: L10n.toolProtectTitle, icon: "lock", route: "/protect" },
                    { label: L10n.toolConvertPdfTitle, icon: "swap_horiz", route: "/convert-pdf" },
                    { label: L10n.toolOcrTitle, icon: "document_scanner", route: "/ocr" },
                    { label: L10n.toolOrganizeTitle, icon: "grid_view", route: "/organize" }
                ]
                delegate: ItemDelegate {
                    focusPolicy: Qt.StrongFocus // reached by Tab like every control
                    required property var modelData
                    objectName: "viewerChip-" + (modelData.editor || modelData.route)
                    width: 76
                    height: chips.height
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    padding: 4
                    contentItem: Item {
                        Column {
                            anchors.centerIn: parent
                            spacing: 4
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                icon: modelData.icon
                                size: 22
                                color: AppTheme.colors.text
                            }
                            Text {
                                width: 68
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData.label
                                color: AppTheme.colors.textMuted
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: parent.down ? AppTheme.colors.primarySoft
                             : parent.hovered ? AppTheme.colors.surfaceAlt : "transparent"
                    }
                    onClicked: modelData.editor ? strip.viewer.openEditor(modelData.editor)
                                                : strip.viewer.openToolWithDocument(modelData.route)
                }
            }
        }
    }
}
