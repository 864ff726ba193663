import QtQuick
import QtQuick.Controls
import Zuvo

// The notice at the bottom of the window; shows what Notices holds. Its
// colours are its own, not the palette's: dark on a light theme, light on a
// dark one.
Rectangle {
    id: bar
    objectName: "noticeBar"
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, row.implicitWidth + 32)
    height: Math.max(48, row.implicitHeight + 16)
    radius: 8
    color: AppTheme.dark ? "#EDEDF1" : "#26262B"
    // Shown from the moment a notice is on, also while it fades in from 0:
    // its announcement goes out at once, never dropped as covered.
    visible: Notices.shown || opacity > 0
    opacity: Notices.shown ? 1 : 0
    Behavior on opacity {
        enabled: !UiMetrics.reduceMotion
        NumberAnimation { duration: 150 }
    }

    Announcement {
        objectName: "noticeAnnouncement"
        text: Notices.shown ? Notices.text : ""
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
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.dark ? "#171719" : "white"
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
            Accessible.name: L10n.dialogClose
            onClicked: Notices.dismiss()
            contentItem: Text {
                text: "close"
                font.family: "Material Icons"
                font.pixelSize: 20
                color: AppTheme.dark ? "#686870" : "#C8C8C8"
            }
            background: Item {}
        }
    }
}
