import QtQuick
import Zuvo

// A location that matches no route: one centred error symbol, nothing else.
Item {
    property var route

    Text {
        objectName: "errorSymbol"
        anchors.centerIn: parent
        text: "error_outline"
        font.family: "Material Icons"
        font.pixelSize: 48
        color: AppTheme.colors.error
    }
}
