import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// A labelled on/off option.
RowLayout {
    id: row
    property string label
    property bool checked
    property var onToggle: null // called with the new state

    spacing: 12
    Text {
        Layout.fillWidth: true
        text: row.label
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Medium
        wrapMode: Text.Wrap
    }
    Switch {
        id: toggle
        objectName: "optionSwitch"
        checked: row.checked
        Accessible.name: row.label
        onToggled: if (typeof row.onToggle === "function") row.onToggle(checked)
        indicator: Rectangle {
            implicitWidth: 44
            implicitHeight: 24
            x: toggle.leftPadding
            y: (toggle.height - height) / 2
            radius: 12
            color: toggle.checked ? AppTheme.colors.primary : AppTheme.colors.surfaceVariant
            border.color: toggle.checked ? AppTheme.colors.primary : AppTheme.colors.border
            Rectangle {
                x: toggle.checked ? parent.width - width - 3 : 3
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: "white"
                border.color: AppTheme.colors.border
                Behavior on x { enabled: !UiMetrics.reduceMotion; NumberAnimation { duration: 120 } }
            }
        }
    }
}
