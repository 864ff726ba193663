import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "Bookmarks": the outline flattened; a row with a page answers that page.
ZDialog {
    id: dialog
    objectName: "bookmarksDialog"
    property var entries: []
    property var reply: null
    signal answered(var page)

    function ask(list) {
        entries = list
        reply = null
        open()
    }

    heading: L10n.bookmarksTitle
    message: entries.length === 0 ? L10n.noBookmarks : ""
    initialFocus: closeButton
    padding: 16
    onClosed: answered(reply)

    header: Text {
        text: dialog.heading
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.titleLargeSize
        font.weight: Font.Bold
        padding: 24
        bottomPadding: 0
    }
    contentItem: Item {
        implicitWidth: 420
        implicitHeight: 380

        Text {
            anchors.centerIn: parent
            visible: dialog.entries.length === 0
            text: dialog.message
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySize
        }
        ListView {
            objectName: "bookmarksList"
            anchors.fill: parent
            clip: true
            model: dialog.entries
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                focusPolicy: Qt.StrongFocus // reached by Tab like every control
                objectName: "bookmarkRow-" + modelData.title
                required property var modelData
                width: ListView.view.width
                height: 40
                enabled: modelData.page >= 1
                leftPadding: 8 + 18 * modelData.depth
                onClicked: { dialog.reply = modelData.page; dialog.close() }
                background: Rectangle { color: row.hovered ? AppTheme.colors.primarySoft : "transparent"; radius: 8 }
                contentItem: RowLayout {
                    spacing: 10
                    Icon { icon: "bookmark_border"; size: 18; color: AppTheme.colors.accent }
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.bodySize
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        visible: row.modelData.page >= 1
                        text: row.modelData.page
                        color: AppTheme.colors.textMuted
                        font.pixelSize: AppTheme.bodySmallSize
                    }
                }
            }
        }
    }
    footer: RowLayout {
        Item { Layout.fillWidth: true }
        ZButton {
            id: closeButton
            objectName: "bookmarksClose"
            variant: "text"
            text: L10n.dialogClose
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: dialog.close()
        }
    }
}
