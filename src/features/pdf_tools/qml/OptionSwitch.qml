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
    ZSwitch {
        objectName: "optionSwitch"
        checked: row.checked
        Accessible.name: row.label
        onToggled: if (typeof row.onToggle === "function") row.onToggle(checked)
    }
}
