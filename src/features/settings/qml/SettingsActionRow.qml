import QtQuick
import QtQuick.Layouts
import Zuvo

// A card's text taking the free width, with an outlined button at its end.
RowLayout {
    id: row
    property string text
    property string buttonLabel
    property string iconName
    property alias button: button
    signal activated()
    Layout.fillWidth: true
    spacing: 12
    Text {
        Layout.fillWidth: true
        text: row.text
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySmallSize
        wrapMode: Text.Wrap
    }
    ZButton {
        id: button
        variant: "outlined"
        text: row.buttonLabel
        iconName: row.iconName
        iconSize: 18
        onClicked: row.activated()
    }
}
