import QtQuick
import Zuvo

// Recent-file rows with dividers between them; when there are none, the
// empty text or the general empty state with "Open PDF".
Column {
    id: list
    property var rows: []
    property string emptyText

    Repeater {
        model: list.rows
        delegate: Column {
            required property var modelData
            required property int index
            width: list.width
            Rectangle {
                objectName: "recentDivider"
                visible: index > 0
                width: parent.width
                height: 1
                color: AppTheme.colors.border
            }
            RecentTile { width: parent.width; row: modelData }
        }
    }
    EmptyState {
        objectName: "recentEmptyState"
        visible: list.rows.length === 0 && list.emptyText === ""
        width: list.width
        icon: "history"
        title: L10n.recentEmptyTitle
        message: L10n.recentEmptyText
        actionLabel: L10n.openPdf
        action: function() { OpenActions.pickAndOpenPdf(list) }
    }
    MessageText {
        objectName: "recentEmptyText"
        visible: list.rows.length === 0 && list.emptyText !== ""
        width: list.width
        topPadding: 32
        bottomPadding: 32
        text: list.emptyText
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySmallSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
