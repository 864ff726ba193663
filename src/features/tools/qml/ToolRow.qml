import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One tool of a tools-screen section: picture, texts and a chevron.
ItemDelegate {
    id: row
    focusPolicy: Qt.StrongFocus // reached by Tab like every control
    property var entry
    signal activated()

    padding: 12
    Accessible.role: Accessible.Button
    Accessible.name: entry.title + ". " + entry.subtitle
    onClicked: activated()

    background: Rectangle {
        radius: 12
        color: row.down || row.hovered ? Qt.tint(AppTheme.colors.background, Qt.alpha(AppTheme.colors.primary, 0.05))
                                       : AppTheme.colors.background
        border.color: AppTheme.colors.border
    }
    contentItem: RowLayout {
        spacing: 12
        ToolArt { icon: row.entry.icon; color: row.entry.color; art: row.entry.art; size: 48 }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 0
            NewChip {
                visible: row.entry.isNew
                label: L10n.newLabel
                Layout.bottomMargin: 4
            }
            Text {
                Layout.fillWidth: true
                text: row.entry.title
                color: AppTheme.colors.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 2
                text: row.entry.subtitle
                color: AppTheme.colors.textMuted
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        Icon { icon: "chevron_right"; size: 22; color: AppTheme.colors.textMuted }
    }
}
