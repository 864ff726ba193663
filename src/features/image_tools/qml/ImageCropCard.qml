import QtQuick
import QtQuick.Layouts
import Zuvo

// A fixed ratio, or the four margins by hand with "Free".
OptionCard {
    id: card
    property ImageToolController tool
    readonly property var percent: function(v) { return Math.round(v * 100) + " %" }
    title: L10n.imgRatio

    ChoiceWrap {
        objectName: "cropRatioChips"
        Layout.fillWidth: true
        selected: card.tool.ratio
        options: [{ value: "free", label: L10n.imgFree }, { value: "1:1", label: "1:1" }, { value: "4:3", label: "4:3" },
                  { value: "3:2", label: "3:2" }, { value: "16:9", label: "16:9" }]
        onSelect: function(v) { card.tool.ratio = v }
    }
    KeptPlace {
        objectName: "cropMargins"
        Layout.fillWidth: true
        shown: card.tool.ratio === "free"
        LabeledSlider {
            objectName: "cropMarginLeft"
            Layout.fillWidth: true
            label: L10n.imgMarginLeft
            value: card.tool.marginLeft
            min: 0; max: 0.45
            shown: 100
            format: card.percent
            onChanged: function(v) { card.tool.marginLeft = v }
        }
        LabeledSlider {
            Layout.fillWidth: true
            label: L10n.imgMarginTop
            value: card.tool.marginTop
            min: 0; max: 0.45
            shown: 100
            format: card.percent
            onChanged: function(v) { card.tool.marginTop = v }
        }
        LabeledSlider {
            Layout.fillWidth: true
            label: L10n.imgMarginRight
            value: card.tool.marginRight
            min: 0; max: 0.45
            shown: 100
            format: card.percent
            onChanged: function(v) { card.tool.marginRight = v }
        }
        LabeledSlider {
            Layout.fillWidth: true
            label: L10n.imgMarginBottom
            value: card.tool.marginBottom
            min: 0; max: 0.45
            shown: 100
            format: card.percent
            onChanged: function(v) { card.tool.marginBottom = v }
        }
    }
}
