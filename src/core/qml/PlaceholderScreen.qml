import QtQuick
import Zuvo

// Stands in for a screen that has not been built yet and says which it is.
Item {
    property var route

    Text {
        objectName: "placeholderName"
        anchors.centerIn: parent
        text: route ? route.screen + "  ·  " + route.location : ""
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySize
    }
}
