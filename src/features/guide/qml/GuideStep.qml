import QtQuick
import Zuvo

// One step of a tool guide: a numbered picture bubble over its text.
Column {
    id: step
    property int number: 1
    property string text
    property string art
    spacing: 8

    Item {
        width: 54
        height: 54
        anchors.horizontalCenter: parent.horizontalCenter
        Rectangle {
            width: 50
            height: 50
            anchors.centerIn: parent
            radius: 16
            color: step.number === 3 ? Qt.alpha(AppTheme.colors.success, 0.12) : AppTheme.colors.primarySoft
            Icon {
                visible: step.number !== 2
                anchors.centerIn: parent
                icon: step.number === 1 ? "upload_file" : "check_circle"
                size: step.number === 1 ? 24 : 26
                color: step.number === 1 ? AppTheme.colors.accent : AppTheme.colors.success
            }
            ToolArt {
                visible: step.number === 2
                anchors.centerIn: parent
                art: step.art
                icon: "auto_awesome"
                byIcon: false
                color: AppTheme.colors.primary
                size: 34
            }
        }
        Rectangle {
            x: -2
            y: -2
            width: 18
            height: 18
            radius: 9
            color: AppTheme.colors.primary
            border.width: 2
            border.color: AppTheme.colors.surface
            Text {
                anchors.centerIn: parent
                text: step.number
                color: "white"
                font.pixelSize: 10
                font.weight: Font.ExtraBold
                lineHeight: 1.0
            }
        }
    }
    Text {
        objectName: "guideStepText"
        width: step.width
        text: step.text
        Accessible.role: Accessible.StaticText
        Accessible.name: step.number + ". " + step.text
        color: AppTheme.colors.text
        font.pixelSize: 12
        font.weight: Font.DemiBold
        lineHeight: 1.25
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
}
