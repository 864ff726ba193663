import QtQuick
import Zuvo

// The converter's title, its "Add more" button and its line.
ToolHeader {
    id: header
    property var converter
    titleA: L10n.converterTitleA
    titleB: L10n.converterTitleB
    subtitle: L10n.converterSubtitle
    trailing: Component {
        ZButton {
            objectName: "converterHeaderAdd"
            variant: "outlined"
            iconName: "add"
            text: L10n.converterAddMore
            enabled: !header.converter.busy
            onClicked: header.converter.pick()
        }
    }
}
