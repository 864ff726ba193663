import QtQuick
import QtQuick.Layouts
import Zuvo

// The About card's update line: where the update stands, and a button that
// checks for one or opens the update window again.
RowLayout {
    id: row
    objectName: "updateCheckRow"
    Layout.fillWidth: true
    spacing: 12
    Text {
        objectName: "updateRowStatus"
        Layout.fillWidth: true
        text: Updates.rowStatus
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySmallSize
        wrapMode: Text.Wrap
    }
    ZButton {
        objectName: "updateRowButton"
        variant: "outlined"
        text: Updates.rowButton
        enabled: Updates.rowButtonEnabled
        onClicked: Updates.rowOffersUpdate ? Updates.reopen() : Updates.checkNow()
    }
}
