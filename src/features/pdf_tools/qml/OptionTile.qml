import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One choice of a screen's option card: a radio mark, a title and a short
// description. The chosen tile has the soft primary fill and a primary
// border; a tap asks `onChoose`, which the screen ignores while busy.
AbstractButton {
    id: tile
    property bool chosen: false
    property string title
    property string description
    property var onChoose: null

    Layout.fillWidth: true
    implicitHeight: tileRow.implicitHeight + 24
    focusPolicy: Qt.StrongFocus
    readonly property int readerRole: Accessible.RadioButton
    checked: chosen
    Accessible.name: title
    onClicked: if (typeof onChoose === "function") onChoose()
    background: Rectangle {
        radius: 12
        color: tile.chosen ? AppTheme.colors.primarySoft : AppTheme.colors.surfaceVariant
        border.width: tile.visualFocus ? 2 : (tile.chosen ? 1.5 : 0)
        border.color: tile.visualFocus ? AppTheme.colors.info : AppTheme.colors.primary
    }
    contentItem: Item {
        RowLayout {
            id: tileRow
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 12
            Icon {
                Layout.alignment: Qt.AlignTop
                icon: tile.chosen ? "radio_button_checked" : "radio_button_unchecked"
                size: 22
                color: tile.chosen ? AppTheme.colors.primary : AppTheme.colors.textMuted
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: tile.title
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySize
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: tile.description
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
