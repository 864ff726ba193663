import QtQuick
import QtQuick.Controls
import Zuvo

// The top bar's search: the viewer's search text, Enter for the next match,
// and while there is text a match count and a clear mark.
SearchField {
    id: field
    objectName: "deskSearchField"
    required property ViewerController viewer
    readonly property bool hasText: text.trim() !== ""

    function focusField() { forceActiveFocus() }

    implicitHeight: 40
    topPadding: 9
    bottomPadding: 9
    rightPadding: hasText ? tail.width + 14 : 14
    placeholderText: L10n.deskSearchHint
    text: viewer.searchText
    onTextEdited: viewer.searchText = text
    onAccepted: viewer.nextMatch()

    Announcement { text: field.viewer.searchResult; afterTyping: true }

    Row {
        id: tail
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        visible: field.hasText
        Text {
            objectName: "deskSearchCounter"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            anchors.verticalCenter: parent.verticalCenter
            // "…" while the searcher works, then the count as it grows.
            text: field.viewer.searchCounter
            color: AppTheme.colors.textMuted
            font.pixelSize: 12
        }
        ToolButton {
            objectName: "deskSearchClear"
            Accessible.name: L10n.viewerClearSearch
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 26
            implicitHeight: 26
            padding: 0
            contentItem: Icon { icon: "close"; size: 16; color: AppTheme.colors.textMuted }
            onClicked: field.viewer.searchText = ""
        }
    }
}
