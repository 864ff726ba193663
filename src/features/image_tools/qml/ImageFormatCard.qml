import QtQuick
import QtQuick.Layouts
import Zuvo

// "Format and quality": JPG, PNG or WebP, the quality unless PNG, and in
// compress mode the sizes before and after.
OptionCard {
    id: card
    property ImageToolController tool
    title: L10n.imgFormatQuality

    ChoiceWrap {
        objectName: "imageFormatChips"
        Layout.fillWidth: true
        selected: card.tool.exportFormat
        options: [{ value: 0, label: "JPG" }, { value: 1, label: "PNG" }, { value: 2, label: "WebP" }]
        onSelect: function(v) { card.tool.exportFormat = v }
    }
    KeptPlace {
        Layout.fillWidth: true
        shown: card.tool.exportFormat !== 1
        LabeledSlider {
            objectName: "imageQuality"
            Layout.fillWidth: true
            label: L10n.imgQuality
            value: card.tool.quality
            min: 30
            max: 100
            format: function(v) { return String(Math.round(v)) }
            onChanged: function(v) { card.tool.quality = v }
        }
    }
    Text {
        objectName: "imageCompressLine"
        Layout.fillWidth: true
        visible: text !== ""
        text: card.tool.compressLine
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
}
