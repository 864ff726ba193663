import QtQuick
import QtQuick.Layouts
import Zuvo

// Resize by percentage or to one of the usual widths.
OptionCard {
    id: card
    property ImageToolController tool
    title: L10n.toolImgResizeTitle

    ChoiceWrap {
        objectName: "resizeByChips"
        Layout.fillWidth: true
        selected: card.tool.byPercentage
        options: [{ value: true, label: L10n.imgPercentage }, { value: false, label: L10n.imgWidth }]
        onSelect: function(v) { card.tool.byPercentage = v }
    }
    // The slider and the widths take turns in one place as tall as the
    // taller of them, so the choice does not move Save.
    Item {
        Layout.fillWidth: true
        implicitHeight: Math.max(percentage.implicitHeight, widths.implicitHeight)
        KeptPlace {
            id: percentage
            width: parent.width
            shown: card.tool.byPercentage
            LabeledSlider {
                Layout.fillWidth: true
                label: L10n.imgPercentage
                value: card.tool.percentage
                min: 5
                max: 200
                format: function(v) { return Math.round(v) + " %" }
                onChanged: function(v) { card.tool.percentage = v }
            }
        }
        KeptPlace {
            id: widths
            width: parent.width
            shown: !card.tool.byPercentage
            ChoiceWrap {
                objectName: "resizeWidthChips"
                Layout.fillWidth: true
                selected: card.tool.targetWidth
                options: [320, 640, 800, 1080, 1280, 1920, 2560].map(function(w) { return { value: w, label: w + " px" } })
                onSelect: function(v) { card.tool.targetWidth = v }
            }
        }
    }
}
