import QtQuick
import Zuvo

// A centred "nothing here" message, with a button only when both its label
// and its action are given. A screen reader reads its words in place, with
// the screen it arrives on.
Item {
    id: empty
    property string icon
    property string title
    property string message
    property string actionLabel
    property var action: null

    implicitWidth: Math.min(360, column.implicitWidth + 48)
    implicitHeight: column.implicitHeight + 64
    Column {
        id: column
        width: Math.min(360, empty.width) - 48
        anchors.centerIn: parent
        spacing: 0
        Rectangle {
            width: 84; height: 84; radius: 42
            anchors.horizontalCenter: parent.horizontalCenter
            color: AppTheme.colors.primarySoft
            Icon { anchors.centerIn: parent; icon: empty.icon; size: 38; color: AppTheme.colors.accent }
        }
        Item { width: 1; height: 18 }
        Text {
            width: parent.width
            text: empty.title
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.titleMediumSize
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 6 }
        Text {
            width: parent.width
            text: empty.message
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySmallSize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 18; visible: actionButton.visible }
        ZButton {
            id: actionButton
            objectName: "emptyStateAction"
            visible: empty.actionLabel !== "" && typeof empty.action === "function"
            anchors.horizontalCenter: parent.horizontalCenter
            text: empty.actionLabel
            // Read with what is empty: the screen may have the same command elsewhere.
            Accessible.name: empty.title !== "" ? empty.actionLabel + ": " + empty.title : empty.actionLabel
            onClicked: empty.action()
        }
    }
}
