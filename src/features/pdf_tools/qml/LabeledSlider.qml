import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// A label with its value printed by `format`, over a slider. The thumb
// stays within [min, max]; the printed value is the one given, unclamped.
// The slider itself counts in printed units (`shown` times the value), so a
// screen reader reads the number on the screen and a key moves it by
// `step` of them.
ColumnLayout {
    id: control
    property string label
    property real value
    property real min: 0
    property real max: 1
    property var onChanged: null
    property var format: function(v) { return String(v) }
    property int divisions: 0 // 0: continuous
    property real shown: 1 // printed number per unit of `value` (100 for a percentage)
    property real step: 1 // printed units per key press when continuous

    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: control.label
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "labeledSliderValue"
            text: control.format(control.value)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
            font.weight: Font.DemiBold
        }
    }
    Slider {
        id: slider
        objectName: "labeledSlider"
        Layout.fillWidth: true
        from: control.min * control.shown
        to: control.max * control.shown
        value: Math.min(Math.max(control.value, control.min), control.max) * control.shown
        stepSize: control.divisions > 0 ? (to - from) / control.divisions : control.step
        snapMode: control.divisions > 0 ? Slider.SnapAlways : Slider.NoSnap
        Accessible.name: control.label
        onMoved: if (typeof control.onChanged === "function") control.onChanged(value / control.shown)
    }
}
