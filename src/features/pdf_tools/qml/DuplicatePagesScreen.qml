import QtQuick
import QtQuick.Layouts
import Zuvo

// "/duplicate-pages": repeats the chosen pages right after themselves.
Item {
    id: screen
    objectName: "duplicatePagesScreen"
    property var route

    DuplicatePagesState { id: duplicate; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: duplicate
        options: ColumnLayout {
            spacing: 20
            OptionCard {
                Layout.fillWidth: true
                title: L10n.duplicatePages
                PageListField {
                    Layout.fillWidth: true
                    text: duplicate.pages
                    hint: duplicate.pagesHint
                    error: duplicate.pagesError
                    onEdit: function(text) { duplicate.pages = text }
                }
            }
            OptionCard {
                Layout.fillWidth: true
                title: L10n.duplicateCopies
                ChoiceWrap {
                    objectName: "duplicateCopies"
                    Layout.fillWidth: true
                    selected: duplicate.copies
                    options: [1, 2, 3, 4, 5].map(n => ({ value: n, label: String(n) }))
                    onSelect: function(value) { duplicate.copies = value }
                }
            }
        }
    }
}
