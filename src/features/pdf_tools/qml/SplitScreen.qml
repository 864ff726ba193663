import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/split": every page, typed ranges or typed pages, into new PDFs.
Item {
    id: screen
    objectName: "splitScreen"
    property var route

    SplitController { id: split; objectName: "toolState"; view: screen }

    DedicatedToolScreen {
        anchors.fill: parent
        controller: split
        titleA: L10n.splitTitleA
        titleB: L10n.splitTitleB
        subtitle: L10n.splitSubtitle
        actionLabel: split.actionLabel
        actionIcon: "call_split"
        headerTrailing: ZButton {
            objectName: "splitChangePdf"
            visible: split.loaded
            enabled: !split.busy
            variant: "outlined"
            iconName: "swap_horiz"
            text: L10n.toolChangePdf
            onClicked: split.pick()
        }
        accent: "#E0603F"
        fileChangeable: false
        content: OptionCard {
            title: L10n.splitModeTitle
            FocusGroup.current: modes.model.findIndex(choice => choice.mode === split.mode)
            FocusGroup.selects: true
            Repeater {
                id: modes
                model: [
                    { mode: SplitController.Each, title: L10n.splitEach, text: L10n.splitEachText },
                    { mode: SplitController.Ranges, title: L10n.splitRanges, text: L10n.splitRangesText },
                    { mode: SplitController.Extract, title: L10n.splitExtract, text: L10n.splitExtractText }
                ]
                delegate: OptionTile {
                    required property var modelData
                    objectName: "splitMode" + modelData.mode
                    chosen: split.mode === modelData.mode
                    title: modelData.title
                    description: modelData.text
                    onChoose: function() { if (!split.busy) split.mode = modelData.mode }
                }
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 6
                visible: split.mode !== SplitController.Each
                text: L10n.splitPages
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.bodySize
                font.weight: Font.Medium
            }
            PageListField {
                objectName: "splitRanges"
                Layout.fillWidth: true
                visible: split.mode !== SplitController.Each
                enabled: !split.busy
                text: split.rangeText
                hint: split.rangeHint
                error: split.rangeError
                onEdit: function(text) { split.rangeText = text }
            }
        }
    }
}
