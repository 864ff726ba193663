import QtQuick
import QtQuick.Layouts
import Zuvo

// The block size of the pixelated zones and a way to clear them; the zones
// are dragged over the preview.
OptionCard {
    id: card
    property ImageToolController tool
    title: L10n.toolImgPixelateTitle

    Text {
        Layout.fillWidth: true
        text: L10n.imgPixelateHint
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySize
        wrapMode: Text.Wrap
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgPixelSize
        value: card.tool.pixelSize
        min: 0.008; max: 0.08
        shown: 100; step: 0.1
        format: function(v) { return (v * 100).toFixed(1) + " %" }
        onChanged: function(v) { card.tool.pixelSize = v }
    }
    ZButton {
        objectName: "pixelateClear"
        variant: "text"
        iconName: "layers_clear"
        text: L10n.imgClearAreas
        enabled: card.tool.hasZones
        onClicked: card.tool.clearZones()
    }
}
