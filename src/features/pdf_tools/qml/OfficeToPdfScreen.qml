import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/office-to-pdf": one Word, Excel, PowerPoint, text or Markdown file,
// picked or dropped, to a PDF. One centred column; no side panel.
Item {
    id: screen
    objectName: "officeToPdfScreen"
    property var route

    OfficeToPdfController { id: office; objectName: "toolState"; view: screen }

    Flickable {
        id: page
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: column.implicitHeight + 12 + 32
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            readonly property real inset: UiMetrics.wide ? 28 : 16
            width: Math.min(720, page.width - 2 * inset)
            x: Math.round((page.width - width) / 2)
            y: 12
            spacing: 20

            ToolHeader {
                Layout.fillWidth: true
                titleA: L10n.officeTitleA
                titleB: L10n.officeTitleB
                subtitle: L10n.officeSubtitle
            }
            AbstractButton {
                id: pickArea
                objectName: "officePickArea"
                Layout.fillWidth: true
                implicitHeight: pickColumn.implicitHeight + 56
                focusPolicy: Qt.StrongFocus
                Accessible.name: office.loaded ? office.fileName : L10n.officeTapToChoose
                onClicked: if (!office.busy) office.pickDocument()
                opacity: office.busy ? 0.6 : 1
                background: Rectangle {
                    radius: 16
                    color: office.dragging ? AppTheme.colors.primarySoft : AppTheme.colors.surface
                    border.width: pickArea.visualFocus || office.dragging ? 2 : 1
                    border.color: pickArea.visualFocus ? AppTheme.colors.info
                                : office.dragging ? AppTheme.colors.primary : AppTheme.colors.border
                }
                contentItem: Item {
                    Column {
                        id: pickColumn
                        anchors.centerIn: parent
                        width: parent.width - 48
                        spacing: 10
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            icon: office.loaded ? "description" : "upload_file"
                            size: 60
                            color: "#2F6FEB"
                        }
                        Text {
                            objectName: "officePickTitle"
                            width: parent.width
                            text: office.loaded ? office.fileName : L10n.officeTapToChoose
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.text
                            font.pixelSize: AppTheme.titleMediumSize
                            font.weight: Font.Medium
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideMiddle
                        }
                        Text {
                            objectName: "officePickDetail"
                            width: parent.width
                            text: office.loaded ? office.fileDetail : L10n.officeExtensions
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.textMuted
                            font.pixelSize: AppTheme.bodySmallSize
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
            }
            PrimaryButton {
                objectName: "officeConvertButton"
                Layout.fillWidth: true
                label: L10n.officeAction
                iconName: "picture_as_pdf"
                busy: office.busy
                callback: office.ready && !office.busy ? function() { office.run() } : null
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    icon: "info"
                    size: 18
                    color: AppTheme.colors.warning
                }
                Text {
                    objectName: "officeInfo"
                    Layout.fillWidth: true
                    text: office.info
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    DropArea {
        objectName: "toolDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accept(Qt.CopyAction); office.dragEntered() }
        onExited: office.dragLeft()
        onDropped: function(drop) { office.dropDocuments(drop.urls) }
    }
}
