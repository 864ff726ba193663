import QtQuick
import QtQuick.Layouts
import Zuvo

// "/rotate": turns all, odd, even or chosen pages.
Item {
    id: screen
    objectName: "rotatePdfScreen"
    property var route

    RotatePdfState { id: rotate; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: rotate
        options: ColumnLayout {
            spacing: 20
            OptionCard {
                Layout.fillWidth: true
                title: L10n.rotateRotation
                ChoiceWrap {
                    objectName: "rotateTurns"
                    Layout.fillWidth: true
                    selected: rotate.turns
                    options: [{ value: 3, label: L10n.rotateLeft },
                              { value: 1, label: L10n.rotateRight },
                              { value: 2, label: L10n.rotateHalf }]
                    onSelect: function(value) { rotate.turns = value }
                }
            }
            OptionCard {
                Layout.fillWidth: true
                title: L10n.rotatePages
                ChoiceWrap {
                    objectName: "rotateScope"
                    Layout.fillWidth: true
                    selected: rotate.scope
                    options: [{ value: "all", label: L10n.rotateAll },
                              { value: "odd", label: L10n.rotateOdd },
                              { value: "even", label: L10n.rotateEven },
                              { value: "custom", label: L10n.rotateChoose }]
                    onSelect: function(value) { rotate.scope = value }
                }
                PageListField {
                    Layout.fillWidth: true
                    visible: rotate.scope === "custom"
                    text: rotate.pages
                    hint: rotate.pagesHint
                    error: rotate.pagesError
                    onEdit: function(text) { rotate.pages = text }
                }
            }
        }
    }
}
