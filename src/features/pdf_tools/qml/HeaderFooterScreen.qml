import QtQuick
import QtQuick.Layouts
import Zuvo

// "/header-footer": a line above and below every page, previewed on page 1.
Item {
    id: screen
    objectName: "headerFooterScreen"
    property var route

    HeaderFooterState { id: lines; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: lines
        preview: StampPreviewView { preview: lines.preview }
        options: Column {
            spacing: 16
            OptionCard {
                width: parent.width
                title: L10n.headerFooterHeader
                OptionTextField {
                    objectName: "headerField"
                    Accessible.name: L10n.headerFooterHeader + ": " + placeholderText
                    Layout.fillWidth: true
                    text: lines.header
                    placeholderText: L10n.headerFooterHint
                    onEdited: function(value) { lines.header = value }
                }
            }
            OptionCard {
                width: parent.width
                title: L10n.headerFooterFooter
                OptionTextField {
                    objectName: "footerField"
                    Accessible.name: L10n.headerFooterFooter + ": " + placeholderText
                    Layout.fillWidth: true
                    text: lines.footer
                    placeholderText: L10n.headerFooterHint
                    onEdited: function(value) { lines.footer = value }
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.headerFooterHelp
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
                LabeledSlider {
                    Layout.fillWidth: true
                    label: L10n.stampSize
                    value: lines.size
                    min: 0.010
                    max: 0.028
                    shown: 1000
                    format: function(v) { return String(Math.round(v * 1000)) }
                    onChanged: function(v) { lines.size = v }
                }
            }
        }
    }
}
