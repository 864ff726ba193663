import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// Page thumbnails or the document's bookmarks, with a hide button.
Rectangle {
    id: panel
    objectName: "deskLeftPanel"
    required property ViewerController viewer
    readonly property bool onBookmarks: viewer.leftTab === 1
    radius: 12
    color: AppTheme.colors.surface
    border.color: AppTheme.colors.border

    // The bookmarks load once the document shown is ready.
    readonly property bool wantsOutline: visible && onBookmarks && viewer.pageCount > 0 && !viewer.outlineLoaded
    function loadOutline() { viewer.loadOutline() }
    onWantsOutlineChanged: if (wantsOutline) Qt.callLater(loadOutline)
    Component.onCompleted: if (wantsOutline) Qt.callLater(loadOutline)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 4
            Layout.preferredHeight: 44
            Text {
                objectName: "deskLeftTitle"
                Layout.fillWidth: true
                text: panel.onBookmarks ? L10n.deskBookmarks : L10n.deskPages
                color: AppTheme.colors.text
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            ToolButton {
                objectName: "deskLeftHide"
                contentItem: Icon { icon: "chevron_left"; size: 20; color: AppTheme.colors.textMuted }
                // Both side panels hide: the name says which.
                Accessible.name: L10n.panelHide + ": " + (panel.onBookmarks ? L10n.deskBookmarks : L10n.deskPages)
                ZToolTip { visible: parent.hovered; text: L10n.panelHide }
                onClicked: panel.viewer.leftPanelOpen = false
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: AppTheme.colors.border
        }

        ThumbnailList {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !panel.onBookmarks
            viewer: panel.viewer
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: panel.onBookmarks

            Text {
                objectName: "deskNoBookmarks"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: panel.viewer.outline.length === 0
                text: L10n.panelNoBookmarks
                color: AppTheme.colors.textMuted
                font.pixelSize: 13
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            ListView {
                objectName: "deskBookmarkList"
                anchors.fill: parent
                anchors.topMargin: 6
                clip: true
                model: panel.viewer.outline
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    focusPolicy: Qt.StrongFocus // reached by Tab like every control
                    required property var modelData
                    objectName: "deskBookmark-" + modelData.title
                    width: ListView.view.width
                    enabled: modelData.page >= 1
                    leftPadding: modelData.indent
                    rightPadding: 8
                    topPadding: 7
                    bottomPadding: 7
                    Accessible.name: modelData.title
                    background: Rectangle {
                        color: row.hovered && row.enabled ? AppTheme.colors.surfaceAlt : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 8
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            icon: "bookmark_border"
                            size: 16
                            color: AppTheme.colors.textMuted
                        }
                        Text {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            color: AppTheme.colors.text
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: panel.viewer.goToPage(modelData.page)
                }
            }
        }
    }
}
