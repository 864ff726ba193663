import QtQuick
import QtQuick.Layouts
import Zuvo

// "/crop": the same margins off every page, shown darkened on page 1.
Item {
    id: screen
    objectName: "cropPdfScreen"
    property var route

    CropPdfState { id: crop; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: crop
        preview: StampPreviewView { preview: crop.preview }
        options: OptionCard {
            title: L10n.cropMargins
            Repeater {
                model: [
                    { key: "top", label: L10n.cropTop },
                    { key: "bottom", label: L10n.cropBottom },
                    { key: "left", label: L10n.cropLeft },
                    { key: "right", label: L10n.cropRight }
                ]
                LabeledSlider {
                    required property var modelData
                    Layout.fillWidth: true
                    label: modelData.label
                    value: crop[modelData.key]
                    min: 0
                    max: 0.45
                    shown: 100
                    format: function(v) { return Math.round(v * 100) + "%" }
                    onChanged: function(v) { crop[modelData.key] = v }
                }
            }
        }
    }
}
