import QtQuick
import Zuvo

// The mark of a PDF file where no page image is shown.
Rectangle {
    property real size: 20
    width: size
    height: size
    radius: size * 0.25
    color: AppTheme.colors.primary
    Text {
        anchors.centerIn: parent
        text: "PDF"
        color: "white"
        font.pixelSize: Math.max(1, parent.size * 0.28)
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.3
    }
}
