import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/files" and "/favorites": the recent files in a card.
Item {
    id: screen
    objectName: "filesScreen"
    property var route

    FilesController {
        id: files
        favoritesOnly: !!(screen.route && screen.route.args && screen.route.args.favoritesOnly)
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            readonly property real inset: UiMetrics.wide ? 28 : 16
            x: inset
            y: 12
            width: scroller.width - 2 * inset
            spacing: 12

            SectionHeader {
                Layout.fillWidth: true
                title: files.favoritesOnly ? L10n.favoritesTitle : L10n.filesTitle
                trailing: ZButton {
                    objectName: "clearRecents"
                    visible: files.hasRecents
                    variant: "text"
                    text: L10n.clearRecents
                    onClicked: files.clear()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: list.implicitHeight
                color: AppTheme.colors.surface
                border.color: AppTheme.colors.border
                radius: 16
                clip: true
                RecentList {
                    id: list
                    objectName: "filesList"
                    width: parent.width
                    rows: files.rows
                    emptyText: files.emptyText
                }
            }
        }
    }
}
