import QtQuick
import QtQuick.Controls
import Zuvo

// Stands in for the pages when the document cannot be opened.
Rectangle {
    id: banner
    signal retry()
    color: AppTheme.colors.surfaceAlt

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 16

        MessageText {
            objectName: "viewerOpenFailed"
            width: parent.width
            text: L10n.viewerOpenFailed
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        ZButton {
            objectName: "viewerRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.viewerRetry
            iconName: "refresh"
            onClicked: banner.retry()
        }
    }
}
