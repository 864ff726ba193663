import QtQuick
import QtQuick.Layouts
import Zuvo

// "/blank-pages": where the empty pages go and how many.
Item {
    id: screen
    objectName: "blankPagesScreen"
    property var route

    BlankPagesState { id: blank; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: blank
        options: OptionCard {
            title: L10n.blankPagesWhere
            ChoiceWrap {
                objectName: "blankPagesWhere"
                Layout.fillWidth: true
                selected: blank.where
                options: [
                    { value: "start", label: L10n.blankPagesAtStart },
                    { value: "end", label: L10n.blankPagesAtEnd },
                    { value: "after", label: L10n.blankPagesAfterPage }
                ]
                onSelect: function(value) { blank.setWhere(value) }
            }
            LabeledSlider {
                objectName: "blankPagesAfterSlider"
                Layout.fillWidth: true
                visible: blank.showsAfterPage
                label: L10n.blankPagesAfterPage
                value: blank.afterPage
                min: 1
                max: Math.max(2, blank.pageCount)
                divisions: Math.max(1, blank.pageCount - 1)
                format: function(v) { return String(Math.round(v)) }
                onChanged: function(v) { blank.setAfterPage(v) }
            }
            LabeledSlider {
                objectName: "blankPagesAmountSlider"
                Layout.fillWidth: true
                label: L10n.blankPagesAmount
                value: blank.amount
                min: 1
                max: 10
                divisions: 9
                format: function(v) { return String(Math.round(v)) }
                onChanged: function(v) { blank.setAmount(v) }
            }
        }
    }
}
