import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// A one-of-several choice as wide as its parent. `options` is a list of
// {value, label}; choosing another segment emits `chosen`. `label` names
// the choice for screen readers, before each segment's own label. One Tab
// stop, the chosen segment; the arrow keys choose another.
Rectangle {
    id: segmented
    property var value
    property string label
    property var options: []
    signal chosen(var value)
    // A choice that changes the language rebuilds the segments: the chosen
    // one takes the keyboard focus back.
    property var refocus: undefined
    // Called from a segment, which the choice may have destroyed by then:
    // the later call must not need the segment's own scope.
    function clearRefocusLater() {
        Qt.callLater(function() { segmented.refocus = undefined })
    }

    implicitHeight: 40
    radius: 12
    color: AppTheme.colors.surfaceVariant
    clip: true
    FocusGroup.current: options.findIndex(option => option.value === value)
    FocusGroup.selects: true

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: segmented.options
            onItemAdded: function(index, item) {
                if (segmented.refocus !== undefined && item.modelData.value === segmented.refocus) {
                    segmented.refocus = undefined
                    item.forceActiveFocus(Qt.TabFocusReason)
                }
            }
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: modelData.value === segmented.value
                objectName: "segment_" + modelData.value
                Layout.preferredWidth: 1 // equal shares
                Layout.fillWidth: true
                Layout.fillHeight: true
                leftPadding: 6
                rightPadding: 6
                // Checked without being checkable: a click chooses through
                // `chosen`, and a rebuilt segment reads its state at once.
                checked: selected
                readonly property int readerRole: Accessible.RadioButton
                Accessible.name: segmented.label !== "" ? segmented.label + ": " + modelData.label : modelData.label
                onClicked: {
                    if (selected)
                        return
                    if (activeFocus)
                        segmented.refocus = modelData.value
                    const choice = segmented
                    choice.chosen(modelData.value)
                    choice.clearRefocusLater()
                }
                background: Rectangle {
                    color: segment.selected ? AppTheme.colors.primary : "transparent"
                    radius: segmented.radius
                }
                contentItem: Text {
                    text: segment.modelData.label
                    color: segment.selected ? "white" : AppTheme.colors.text
                    font.pixelSize: 13 * UiKit.cappedTextScale
                    font.weight: segment.selected ? Font.DemiBold : Font.Normal
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
            }
        }
    }
}
