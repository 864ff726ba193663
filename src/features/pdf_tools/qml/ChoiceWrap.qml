import QtQuick
import QtQuick.Controls
import Zuvo

// One chip per option ({value, label}) in a wrapping row; the chip whose
// value equals `selected` is filled. Every tap calls back, also on the
// selected chip; there is no way to deselect. `label` names the choice for
// screen readers, before each chip's own label. One Tab stop, the selected
// chip; the arrow keys select another.
Flow {
    id: wrap
    property var selected
    property var options: []
    property string label
    property var onSelect: null // called with the tapped value
    property int labelWeight: Font.Medium

    spacing: 8
    FocusGroup.current: options.findIndex(option => option.value === selected)
    FocusGroup.selects: true

    Repeater {
        model: wrap.options
        delegate: AbstractButton {
            id: chip
            required property var modelData
            readonly property bool isSelected: modelData.value === wrap.selected
            objectName: "choiceChip"
            implicitHeight: 36
            implicitWidth: chipLabel.implicitWidth + 32
            focusPolicy: Qt.StrongFocus
            checked: isSelected // read by screen readers; a tap only calls back
            readonly property int readerRole: Accessible.RadioButton
            Accessible.name: wrap.label !== "" ? wrap.label + ": " + modelData.label : modelData.label
            onClicked: if (typeof wrap.onSelect === "function") wrap.onSelect(modelData.value)
            background: Rectangle {
                radius: 18
                color: chip.isSelected ? AppTheme.colors.primary
                     : chip.hovered ? AppTheme.colors.primarySoft : AppTheme.colors.surface
                border.width: chip.isSelected ? 0 : 1
                border.color: chip.visualFocus ? AppTheme.colors.info : AppTheme.colors.border
            }
            contentItem: Text {
                id: chipLabel
                text: chip.modelData.label
                color: chip.isSelected ? "white" : AppTheme.colors.text
                font.pixelSize: AppTheme.bodySize
                font.weight: wrap.labelWeight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
