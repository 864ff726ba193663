import QtQuick
import QtQuick.Layouts
import Zuvo

// The watermark's text, size, opacity, colour, and a corner or tiles.
OptionCard {
    id: card
    property ImageToolController tool
    readonly property var percent: function(v) { return Math.round(v * 100) + " %" }
    title: L10n.imgText

    OptionTextField {
        objectName: "watermarkText"
        Layout.fillWidth: true
        placeholderText: L10n.imgText
        text: card.tool.watermarkText
        onEdited: function(t) { card.tool.watermarkText = t }
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgSize
        value: card.tool.watermarkSize
        min: 0.02; max: 0.2
        shown: 100
        format: card.percent
        onChanged: function(v) { card.tool.watermarkSize = v }
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgOpacity
        value: card.tool.opacity
        min: 0.1; max: 1
        shown: 100
        format: card.percent
        onChanged: function(v) { card.tool.opacity = v }
    }
    ChoiceWrap {
        objectName: "watermarkColorChips"
        Layout.fillWidth: true
        selected: card.tool.colorChoice
        options: [{ value: 0, label: L10n.imgWhite }, { value: 1, label: L10n.imgBlack }, { value: 2, label: L10n.imgRed }]
        onSelect: function(v) { card.tool.colorChoice = v }
    }
    OptionSwitch {
        objectName: "watermarkTiled"
        Layout.fillWidth: true
        label: L10n.imgTiled
        checked: card.tool.tiled
        onToggle: function(on) { card.tool.tiled = on }
    }
    KeptPlace {
        Layout.fillWidth: true
        shown: !card.tool.tiled
        ChoiceWrap {
            objectName: "watermarkPositionChips"
            Layout.fillWidth: true
            selected: card.tool.position
            options: [{ value: 0, label: L10n.imgCenter }, { value: 1, label: L10n.imgTopLeft }, { value: 2, label: L10n.imgTopRight },
                      { value: 3, label: L10n.imgBottomLeft }, { value: 4, label: L10n.imgBottomRight }]
            onSelect: function(v) { card.tool.position = v }
        }
    }
}
