import QtQuick
import QtQuick.Layouts
import Zuvo

// A bordered box holding one group of a tool's options, under its title if any.
Rectangle {
    id: card
    property string title
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 36
    radius: 16
    color: AppTheme.colors.surface
    border.color: AppTheme.colors.border

    ColumnLayout {
        id: column
        x: 18
        y: 18
        width: parent.width - 36
        spacing: 12
        Text {
            Layout.fillWidth: true
            visible: card.title !== ""
            text: card.title
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.titleMediumSize
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 10
        }
    }
}
