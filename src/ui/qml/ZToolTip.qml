import QtQuick
import QtQuick.Controls
import Zuvo

// Every tooltip of the app: dark chip, white 12 px text, after 500 ms.
ToolTip {
    id: tip
    delay: 500
    scale: UiMetrics.scale
    transformOrigin: Popup.TopLeft
    contentItem: Text {
        text: tip.text
        color: "white"
        font.pixelSize: 12
    }
    background: Rectangle {
        color: "#26262B"
        radius: 8
    }
}
