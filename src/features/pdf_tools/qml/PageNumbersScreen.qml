import QtQuick
import QtQuick.Layouts
import Zuvo

// "/page-numbers": a number on every page, previewed on page 1.
Item {
    id: screen
    objectName: "pageNumbersScreen"
    property var route

    PageNumbersState { id: numbers; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: numbers
        preview: StampPreviewView { preview: numbers.preview }
        options: Column {
            spacing: 16
            OptionCard {
                width: parent.width
                title: L10n.pageNumbersPosition
                ChoiceWrap {
                    Layout.fillWidth: true
                    selected: numbers.position
                    options: [
                        { value: 0, label: L10n.pageNumbersTopLeft },
                        { value: 1, label: L10n.pageNumbersTopCenter },
                        { value: 2, label: L10n.pageNumbersTopRight },
                        { value: 3, label: L10n.pageNumbersBottomLeft },
                        { value: 4, label: L10n.pageNumbersBottomCenter },
                        { value: 5, label: L10n.pageNumbersBottomRight }
                    ]
                    onSelect: function(value) { numbers.position = value }
                }
            }
            OptionCard {
                width: parent.width
                title: L10n.pageNumbersFormat
                ChoiceWrap {
                    Layout.fillWidth: true
                    selected: numbers.style
                    options: [
                        { value: 0, label: "1" },
                        { value: 1, label: numbers.pageWord + " 1" },
                        { value: 2, label: "1 / " + numbers.pageCount }
                    ]
                    onSelect: function(value) { numbers.style = value }
                }
                LabeledSlider {
                    Layout.fillWidth: true
                    label: L10n.stampSize
                    value: numbers.size
                    min: 0.012
                    max: 0.035
                    shown: 1000
                    format: function(v) { return String(Math.round(v * 1000)) }
                    onChanged: function(v) { numbers.size = v }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        text: L10n.pageNumbersStartAt
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.bodySize
                        font.weight: Font.Medium
                        wrapMode: Text.Wrap
                    }
                    ZButton {
                        objectName: "startMinus"
                        variant: "outlined"
                        iconName: "remove"
                        leftPadding: 10
                        rightPadding: 10
                        enabled: numbers.startNumber > 1
                        opacity: enabled ? 1 : 0.4
                        Accessible.name: L10n.stepDown(L10n.pageNumbersStartAt, numbers.startNumber)
                        onClicked: numbers.startNumber = numbers.startNumber - 1
                    }
                    Text {
                        objectName: "startValue"
                        Layout.minimumWidth: 32
                        horizontalAlignment: Text.AlignHCenter
                        text: numbers.startNumber
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.bodySize
                        font.weight: Font.DemiBold
                    }
                    ZButton {
                        objectName: "startPlus"
                        variant: "outlined"
                        iconName: "add"
                        leftPadding: 10
                        rightPadding: 10
                        Accessible.name: L10n.stepUp(L10n.pageNumbersStartAt, numbers.startNumber)
                        onClicked: numbers.startNumber = numbers.startNumber + 1
                    }
                }
            }
        }
    }
}
