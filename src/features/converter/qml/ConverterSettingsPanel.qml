import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// Presets, output tiles, quality, output size and the two options; every
// control is disabled while a run works.
OptionCard {
    id: panel
    property var converter
    readonly property bool idle: !converter.busy

    SectionLabel { text: L10n.converterPresets }
    ChoiceWrap {
        objectName: "converterPresets"
        Layout.fillWidth: true
        enabled: panel.idle
        selected: {
            const list = panel.converter.presets
            for (let i = 0; i < list.length; ++i)
                if (list[i].selected) return i
            return -1
        }
        options: panel.converter.presets.map(function(p, i) { return { value: i, label: p.label } })
        onSelect: function(value) { panel.converter.choosePreset(value) }
    }

    SectionLabel { text: L10n.converterOutputFormat }
    ConverterFormatGrid {
        Layout.fillWidth: true
        converter: panel.converter
    }
    Note { text: L10n.converterOutputSoon; icon: "info" }
    // The note and the slider keep their places while hidden: picking a
    // format must not move Convert under the pointer. The note stays laid
    // out (its wrapped height follows the width), only transparent.
    Note {
        objectName: "converterWhiteFill"
        Layout.fillWidth: true
        opacity: panel.converter.showsWhiteFill ? 1 : 0
        Accessible.ignored: !panel.converter.showsWhiteFill
        text: L10n.converterWhiteFill
        icon: "format_color_fill"
    }

    KeptPlace {
        Layout.fillWidth: true
        shown: panel.converter.showsQuality
        LabeledSlider {
            objectName: "converterQuality"
            Layout.fillWidth: true
            enabled: panel.idle
            label: L10n.converterQuality
            value: panel.converter.quality
            min: 10
            max: 100
            format: function(v) { return Math.round(v) + "%" }
            onChanged: function(v) { panel.converter.quality = v }
        }
    }

    SectionLabel { text: L10n.converterOutputSize }
    Button {
        id: sizeButton
        objectName: "converterOutputSize"
        Layout.fillWidth: true
        enabled: panel.idle
        Accessible.name: L10n.converterOutputSize
        Accessible.description: sizeChoice.text
        onClicked: sizeMenu.open()
        leftPadding: 14
        rightPadding: 10
        topPadding: 12
        bottomPadding: 12
        background: Rectangle {
            radius: 10
            color: AppTheme.colors.surface
            border.color: sizeButton.visualFocus ? AppTheme.colors.info : AppTheme.colors.border
            border.width: sizeButton.visualFocus ? 2 : 1
        }
        contentItem: RowLayout {
            Text {
                id: sizeChoice
                Layout.fillWidth: true
                text: {
                    const choices = panel.converter.sizeChoices
                    for (let i = 0; i < choices.length; ++i)
                        if (choices[i].value === panel.converter.scaleChoice) return choices[i].label
                    return ""
                }
                color: sizeButton.enabled ? AppTheme.colors.text : AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                elide: Text.ElideRight
            }
            Icon { icon: "arrow_drop_down"; size: 22; color: AppTheme.colors.textMuted }
        }
        ZMenu {
            id: sizeMenu
            objectName: "converterSizeMenu"
            title: L10n.converterOutputSize
            y: sizeButton.height
            width: sizeButton.width
            Repeater {
                model: panel.converter.sizeChoices
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.label
                    checkable: true
                    checked: modelData.value === panel.converter.scaleChoice
                    onTriggered: panel.converter.scalePercent = modelData.value
                }
            }
        }
    }

    SectionLabel { text: L10n.converterMoreOptions }
    OptionSwitch {
        objectName: "converterKeepMetadata"
        Layout.fillWidth: true
        enabled: panel.idle
        label: L10n.converterKeepMetadata
        checked: panel.converter.keepMetadata
        onToggle: function(on) { panel.converter.keepMetadata = on }
    }
    OptionSwitch {
        objectName: "converterRename"
        Layout.fillWidth: true
        enabled: panel.idle
        label: L10n.converterRename
        checked: panel.converter.rename
        onToggle: function(on) { panel.converter.rename = on }
    }

    component SectionLabel: Text {
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Layout.topMargin: 4
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
    component Note: RowLayout {
        property alias text: noteText.text
        property alias icon: noteIcon.icon
        Layout.fillWidth: true
        spacing: 8
        Icon { id: noteIcon; Layout.alignment: Qt.AlignTop; size: 16; color: AppTheme.colors.textMuted }
        Text {
            id: noteText
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySmallSize
            wrapMode: Text.Wrap
        }
    }
}
