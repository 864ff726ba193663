import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The search row: text box, match counter, previous and next match.
RowLayout {
    id: row
    required property ViewerController viewer
    spacing: 4

    function focusField() { field.forceActiveFocus() }

    TextField {
        id: field
        objectName: "viewerSearchField"
        Layout.fillWidth: true
        placeholderText: L10n.viewerSearchHint
        placeholderTextColor: AppTheme.colors.textFaint
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        background: null
        text: row.viewer.searchText
        onTextEdited: row.viewer.searchText = text
        onAccepted: row.viewer.nextMatch()
        // Inside the field: the row would make room for it while it shows.
        Announcement { text: row.viewer.searchResult; afterTyping: true }
    }
    Text {
        objectName: "viewerSearchCounter"
        visible: text !== ""
        text: row.viewer.searchCounter
        color: AppTheme.colors.textMuted
        font.pixelSize: 13
    }
    ToolButton {
        objectName: "viewerPreviousMatch"
        Accessible.name: L10n.viewerPreviousMatch
        enabled: row.viewer.canStepMatches
        opacity: enabled ? 1 : 0.4
        contentItem: Icon { icon: "keyboard_arrow_up"; size: 22 }
        onClicked: row.viewer.previousMatch()
    }
    ToolButton {
        objectName: "viewerNextMatch"
        Accessible.name: L10n.viewerNextMatch
        enabled: row.viewer.canStepMatches
        opacity: enabled ? 1 : 0.4
        contentItem: Icon { icon: "keyboard_arrow_down"; size: 22 }
        onClicked: row.viewer.nextMatch()
    }
}
