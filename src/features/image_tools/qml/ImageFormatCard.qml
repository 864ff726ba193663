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
    LabeledSlider {
        id: quality
        objectName: "imageQuality"
        Layout.fillWidth: true
        visible: card.tool.exportFormat !== 1
        label: L10n.imgQuality
        value: card.tool.quality
        min: 30
        max: 100
        format: function(v) { return String(Math.round(v)) }
        onChanged: function(v) { card.tool.quality = v }
    }
    // The slider's place, kept while it is hidden: a format chip must not
    // move the Save button under the pointer.
    Item {
        objectName: "imageQualityPlace"
        visible: !quality.visible
        Layout.fillWidth: true
        Layout.preferredHeight: quality.implicitHeight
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
