import QtQuick
import QtQuick.Controls
import Zuvo

// One of the compare screen's two documents: its name and size once
// chosen, else the invitation to choose it. A tap asks for a file; not while busy.
AbstractButton {
    id: tile
    property string title
    property string fileName
    property string detail
    property bool busy: false
    readonly property bool chosen: fileName !== ""

    implicitHeight: Math.max(170, column.implicitHeight + 40)
    focusPolicy: Qt.StrongFocus
    Accessible.name: title + (chosen ? ": " + fileName : "")
    onClicked: if (!busy) pickRequested()
    signal pickRequested()
    opacity: busy ? 0.6 : 1

    background: Rectangle {
        radius: 16
        color: AppTheme.colors.surface
        border.width: tile.visualFocus ? 2 : (tile.chosen ? 2 : 1)
        border.color: tile.visualFocus ? AppTheme.colors.info : (tile.chosen ? AppTheme.colors.primary : AppTheme.colors.border)
    }
    contentItem: Item {
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 6
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                icon: tile.chosen ? "picture_as_pdf" : "note_add"
                size: 40
                color: tile.chosen ? AppTheme.colors.accent : AppTheme.colors.textMuted
            }
            Text {
                width: parent.width
                text: tile.title
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                objectName: "documentTileName"
                width: parent.width
                text: tile.chosen ? tile.fileName : L10n.compareTapToChoose
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: tile.chosen ? AppTheme.colors.text : AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                visible: tile.chosen
                width: parent.width
                text: tile.detail
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.labelSmallSize
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
