import QtQuick
import QtQuick.Layouts
import Zuvo

// The photo editor: a filter and four adjustments.
OptionCard {
    id: card
    property ImageToolController tool
    title: L10n.imgFilter

    ChoiceWrap {
        objectName: "photoFilterChips"
        Layout.fillWidth: true
        selected: card.tool.filter
        options: [{ value: 0, label: L10n.imgFilterNone }, { value: 1, label: L10n.imgFilterBw },
                  { value: 2, label: L10n.imgFilterSepia }, { value: 3, label: L10n.imgFilterVivid }]
        onSelect: function(v) { card.tool.filter = v }
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgBrightness
        value: card.tool.brightness
        min: -0.5; max: 0.5
        shown: 100
        format: function(v) { return String(Math.round(v * 100)) }
        onChanged: function(v) { card.tool.brightness = v }
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgContrast
        value: card.tool.contrast
        min: 0.5; max: 1.8
        step: 0.05
        format: function(v) { return v.toFixed(2) }
        onChanged: function(v) { card.tool.contrast = v }
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgSaturation
        value: card.tool.saturation
        min: 0; max: 2
        step: 0.05
        format: function(v) { return v.toFixed(2) }
        onChanged: function(v) { card.tool.saturation = v }
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgBlur
        value: card.tool.blur
        min: 0; max: 1
        shown: 100
        format: function(v) { return Math.round(v * 100) + " %" }
        onChanged: function(v) { card.tool.blur = v }
    }
}
