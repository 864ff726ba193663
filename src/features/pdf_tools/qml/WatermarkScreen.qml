import QtQuick
import QtQuick.Layouts
import Zuvo

// "/watermark": a text over every page, previewed on page 1.
Item {
    id: screen
    objectName: "watermarkScreen"
    property var route

    WatermarkState { id: watermark; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: watermark
        preview: StampPreviewView { preview: watermark.preview }
        options: Column {
            spacing: 16
            OptionCard {
                width: parent.width
                title: L10n.watermarkText
                OptionTextField {
                    objectName: "watermarkTextField"
                    Layout.fillWidth: true
                    text: watermark.text
                    placeholderText: L10n.watermarkTextHint
                    onEdited: function(value) { watermark.text = value }
                }
            }
            OptionCard {
                width: parent.width
                title: L10n.watermarkLook
                LabeledSlider {
                    Layout.fillWidth: true
                    label: L10n.watermarkOpacity
                    value: watermark.opacity
                    min: 0.05
                    max: 0.6
                    shown: 100
                    format: function(v) { return Math.round(v * 100) + "%" }
                    onChanged: function(v) { watermark.opacity = v }
                }
                LabeledSlider {
                    Layout.fillWidth: true
                    label: L10n.stampSize
                    value: watermark.size
                    min: 0.03
                    max: 0.16
                    shown: 100
                    format: function(v) { return String(Math.round(v * 100)) }
                    onChanged: function(v) { watermark.size = v }
                }
                OptionSwitch {
                    Layout.fillWidth: true
                    label: L10n.watermarkDiagonal
                    checked: watermark.diagonal
                    onToggle: function(on) { watermark.diagonal = on }
                }
                OptionSwitch {
                    Layout.fillWidth: true
                    label: L10n.watermarkRepeat
                    checked: watermark.repeat
                    onToggle: function(on) { watermark.repeat = on }
                }
            }
        }
    }
}
