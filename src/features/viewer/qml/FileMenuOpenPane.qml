import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The File menu's Open pane: browse, and the recent files with a filter.
Item {
    id: pane
    objectName: "fileMenuOpenPane"
    required property FileMenuState menuState
    signal browse()
    signal openRecent(string path)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: L10n.openPdf
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.headlineSize
                font.weight: Font.Bold
            }
            ZButton {
                objectName: "fileMenuBrowse"
                text: L10n.fileMenuBrowse
                iconName: "folder_open"
                onClicked: pane.browse()
            }
        }
        Text {
            text: L10n.fileMenuRecentFiles
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.titleMediumSize
            font.weight: Font.DemiBold
        }
        SearchField {
            objectName: "fileMenuFilter"
            Layout.fillWidth: true
            Layout.maximumWidth: 480
            topPadding: 8
            bottomPadding: 8
            placeholderText: L10n.fileMenuFilterHint
            onTextChanged: pane.menuState.filter = text
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                objectName: "fileMenuRecentList"
                anchors.fill: parent
                clip: true
                model: pane.menuState.rows
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    focusPolicy: Qt.StrongFocus // reached by Tab like every control
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    implicitHeight: 60
                    leftPadding: 8
                    rightPadding: 12
                    Accessible.name: modelData.name
                    onClicked: pane.openRecent(modelData.path)
                    background: Rectangle {
                        color: row.hovered ? AppTheme.colors.primarySoft : "transparent"
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 1
                            color: AppTheme.colors.border
                        }
                    }
                    contentItem: RowLayout {
                        spacing: 14
                        Icon { icon: "picture_as_pdf"; size: 26; color: AppTheme.colors.error }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.name
                                color: AppTheme.colors.text
                                font.pixelSize: AppTheme.bodySize
                                font.weight: Font.Medium
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.modelData.path
                                color: AppTheme.colors.textMuted
                                font.pixelSize: AppTheme.labelSmallSize
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                        Text {
                            text: row.modelData.size
                            color: AppTheme.colors.textMuted
                            font.pixelSize: AppTheme.bodySmallSize
                        }
                    }
                }
            }
            Text {
                objectName: "fileMenuNoRecents"
                anchors.centerIn: parent
                visible: pane.menuState.rows.length === 0
                width: Math.min(parent.width, 420)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: L10n.fileMenuNoRecents
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
            }
        }
    }
}
