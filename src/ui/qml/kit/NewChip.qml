import QtQuick
import Zuvo

// The small "new" label.
Rectangle {
    property string label
    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: 6
    color: Qt.alpha(AppTheme.colors.success, 0.14)
    Text {
        id: text
        anchors.centerIn: parent
        text: parent.label
        Accessible.role: Accessible.StaticText
        Accessible.name: parent.label
        color: AppTheme.colors.success
        font.pixelSize: 11 // 10.5 asked; pixel sizes are whole
        font.weight: Font.Bold
    }
}
