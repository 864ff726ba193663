import QtQuick
import QtQuick.Controls
import Zuvo

// The notice at the bottom of the window; shows what Notices holds.
Rectangle {
    id: bar
    objectName: "noticeBar"
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, row.implicitWidth + 32)
    height: Math.max(48, row.implicitHeight + 16)
    radius: 12
    color: AppTheme.dark ? AppTheme.colors.surfaceVariant : "#323232"
    visible: opacity > 0
    opacity: Notices.shown ? 1 : 0
    Behavior on opacity {
        enabled: !UiMetrics.reduceMotion
        NumberAnimation { duration: 150 }
    }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 16
        spacing: 12

        Text {
            objectName: "noticeText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, bar.parent.width - 220)
            wrapMode: Text.Wrap
            text: Notices.text
            color: AppTheme.dark ? AppTheme.colors.text : "white"
            font.pixelSize: AppTheme.bodySize
        }
        Button {
            objectName: "noticeAction"
            anchors.verticalCenter: parent.verticalCenter
            visible: Notices.actionLabel !== ""
            text: Notices.actionLabel
            flat: true
            onClicked: Notices.runAction()
            contentItem: Text {
                text: parent.text
                color: AppTheme.colors.primarySoft
                font.pixelSize: AppTheme.bodySize
                font.bold: true
            }
            background: Item {}
        }
        ToolButton {
            anchors.verticalCenter: parent.verticalCenter
            visible: Notices.actionLabel !== ""
            onClicked: Notices.dismiss()
            contentItem: Text {
                text: "close"
                font.family: "Material Icons"
                font.pixelSize: 20
                color: AppTheme.dark ? AppTheme.colors.textMuted : "#c8c8c8"
            }
            background: Item {}
        }
    }
}
