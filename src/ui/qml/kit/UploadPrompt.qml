import QtQuick
import Zuvo

// The large pick area of a tool screen: a tap anywhere, or on its button,
// asks for a file; while busy it does not react.
Rectangle {
    id: prompt
    property string title
    property string subtitle: L10n.uploadDefaultSubtitle
    property string buttonLabel: L10n.uploadDefaultButton
    property color accentColor: AppTheme.colors.primary
    property var onPick: null
    property bool highlighted: false
    property bool busy: false
    property real viewHeight: UiMetrics.height
    // Its button, where the keys go when the pick area comes back.
    readonly property Item button: pickButton

    implicitHeight: Math.max(UiKit.promptMinHeight(viewHeight), column.implicitHeight + 72)
    radius: 16
    color: highlighted ? AppTheme.colors.primarySoft : "transparent"

    function pick() { if (!busy && typeof onPick === "function") onPick() }

    MouseArea {
        anchors.fill: parent
        enabled: !prompt.busy
        onClicked: prompt.pick()
    }
    Column {
        id: column
        anchors.centerIn: parent
        width: parent.width - 48
        Rectangle {
            width: 96; height: 96; radius: 48
            anchors.horizontalCenter: parent.horizontalCenter
            color: Qt.alpha(prompt.accentColor, 0.12)
            Icon { anchors.centerIn: parent; icon: "cloud_upload"; size: 52; color: prompt.accentColor }
        }
        Item { width: 1; height: 22 }
        Text {
            width: parent.width
            text: prompt.title
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.titleLargeSize
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            text: prompt.subtitle
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySize
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 22 }
        ZButton {
            id: pickButton
            objectName: "uploadPromptButton"
            anchors.horizontalCenter: parent.horizontalCenter
            enabled: !prompt.busy
            text: prompt.buttonLabel
            iconName: "file_upload"
            labelSize: 16
            labelWeight: Font.Bold
            leftPadding: 28
            rightPadding: 28
            topPadding: 16
            bottomPadding: 16
            background: Rectangle {
                radius: 12
                color: parent.enabled ? prompt.accentColor : Qt.alpha(prompt.accentColor, 0.4)
            }
            onClicked: prompt.pick()
        }
    }
}
