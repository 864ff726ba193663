import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One recent file: thumbnail, name and meta, star and a menu; a tap opens it.
ItemDelegate {
    id: tile
    focusPolicy: Qt.StrongFocus // reached by Tab like every control
    property var row
    padding: 12
    Accessible.name: row.name
    onClicked: OpenActions.openPdfPath(tile, row.path)

    background: Rectangle {
        color: tile.down || tile.hovered ? Qt.alpha(AppTheme.colors.primary, 0.05) : "transparent"
    }
    contentItem: RowLayout {
        spacing: 12
        PdfThumb { path: tile.row.path; width: 38; height: 50 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.row.name
                color: AppTheme.colors.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                text: tile.row.meta
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                elide: Text.ElideRight
            }
        }
        ToolButton {
            objectName: "recentStar"
            Accessible.name: L10n.recentFavorite
            ZToolTip.visible: hovered
            ZToolTip.text: L10n.recentFavorite
            onClicked: AppState.recentFiles.toggleFavorite(tile.row.path)
            contentItem: Icon {
                icon: tile.row.favorite ? "star" : "star_border"
                size: 22
                color: tile.row.favorite ? "#C77A0B" : AppTheme.colors.textMuted
            }
            background: Item {}
        }
        ToolButton {
            objectName: "recentMenuButton"
            Accessible.name: L10n.removeFromRecents
            ZToolTip.visible: hovered
            ZToolTip.text: L10n.removeFromRecents
            onClicked: menu.open()
            contentItem: Icon { icon: "more_horiz"; size: 22; color: AppTheme.colors.textMuted }
            background: Item {}
            ZMenu {
                id: menu
                title: tile.row.name
                MenuItem {
                    objectName: "recentRemove"
                    text: L10n.removeFromRecents
                    onTriggered: AppState.recentFiles.remove(tile.row.path)
                }
            }
        }
    }
}
