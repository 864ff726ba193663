import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One sidebar entry: picture or icon and label; primary when selected.
ItemDelegate {
    id: tile
    focusPolicy: Qt.StrongFocus // reached by Tab like every control
    property var item
    property string location
    readonly property bool selected: ShellNav.sidebarSelected(item.route, location)
    readonly property string art: UiKit.artForIcon(item.icon)
    signal activated()

    implicitHeight: 44
    leftPadding: 12
    rightPadding: 12
    readonly property int readerRole: Accessible.RadioButton
    Accessible.name: item.label
    checked: selected
    onClicked: activated()

    background: Rectangle {
        radius: 10
        color: tile.selected ? AppTheme.colors.primary
             : tile.hovered ? AppTheme.colors.surfaceVariant : Qt.alpha(AppTheme.colors.primary, 0)
        Behavior on color { enabled: !UiMetrics.reduceMotion; ColorAnimation { duration: 200 } }
    }
    contentItem: RowLayout {
        spacing: 12
        Item {
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            ToolArt {
                visible: tile.art !== ""
                art: tile.art
                icon: tile.item.icon
                size: 24
            }
            Icon {
                visible: tile.art === ""
                anchors.centerIn: parent
                icon: tile.item.icon
                size: 20
                color: tile.selected ? "white" : AppTheme.colors.text
            }
        }
        Text {
            Layout.fillWidth: true
            text: tile.item.label
            color: tile.selected ? "white" : AppTheme.colors.text
            font.pixelSize: 14
            font.weight: Font.Medium
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}
