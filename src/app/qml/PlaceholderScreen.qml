import QtQuick
import Zuvo

// Stands in for a screen that has not been built yet and says which it is;
// a tool's guide sits under the name until the tool's own header takes it.
Item {
    id: placeholder
    property var route

    Text {
        id: name
        objectName: "placeholderName"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40
        text: route ? route.screen + "  ·  " + route.location : ""
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySize
    }
    ToolGuide {
        anchors.top: name.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(620, placeholder.width - 32)
    }
}
