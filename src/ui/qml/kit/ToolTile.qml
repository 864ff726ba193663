import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One tool as a card that fills its cell; compact tiles stack the icon over
// a two-line title. Texts are laid out with the capped text scale.
ItemDelegate {
    id: tile
    focusPolicy: Qt.StrongFocus // reached by Tab like every control
    property string iconName
    property color color: AppTheme.colors.primary
    property string title
    property string subtitle
    property var onTapAction: null
    property bool compact: false
    property string newLabel
    readonly property real textScale: UiKit.cappedTextScale

    padding: compact ? 10 : 12
    Accessible.role: Accessible.Button
    Accessible.name: subtitle !== "" ? title + ". " + subtitle : title
    onClicked: if (typeof onTapAction === "function") onTapAction()

    background: Rectangle {
        color: tile.down ? Qt.tint(AppTheme.colors.surface, Qt.rgba(0.5, 0.5, 0.5, 0.08)) : AppTheme.colors.surface
        radius: 12
        border.width: 1
        border.color: AppTheme.colors.border
    }
    contentItem: Item {
        implicitHeight: tile.compact ? compactColumn.implicitHeight : regularRow.implicitHeight
        Column {
            id: compactColumn
            visible: tile.compact
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            Item { width: 1; height: 2 }
            ToolIcon { icon: tile.iconName; color: tile.color; size: 44; anchors.horizontalCenter: parent.horizontalCenter }
            Item { width: 1; height: 8 }
            Text {
                width: parent.width
                text: tile.title
                color: AppTheme.colors.text
                font.pixelSize: 12 * tile.textScale
                font.weight: Font.Medium
                lineHeight: 1.2
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }
        RowLayout {
            id: regularRow
            visible: !tile.compact
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            ToolIcon { icon: tile.iconName; color: tile.color; size: 44 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: tile.title
                    color: AppTheme.colors.text
                    font.pixelSize: 15 * tile.textScale
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                Text {
                    Layout.fillWidth: true
                    visible: tile.subtitle !== ""
                    text: tile.subtitle
                    color: AppTheme.colors.textMuted
                    font.pixelSize: 12 * tile.textScale
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
        }
    }
    NewChip {
        visible: tile.newLabel !== ""
        label: tile.newLabel
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
    }
}
