import QtQuick
import Zuvo

// Lays its content out at the size the interface sees (window / 0.87 on
// wide windows) and scales it down to fill the window.
Item {
    id: scaler
    default property alias content: box.data

    onWidthChanged: UiMetrics.setWindowSize(width, height)
    onHeightChanged: UiMetrics.setWindowSize(width, height)
    Component.onCompleted: UiMetrics.setWindowSize(width, height)

    Item {
        id: box
        objectName: "desktopScaleBox"
        width: UiMetrics.width
        height: UiMetrics.height
        scale: UiMetrics.scale
        transformOrigin: Item.TopLeft
    }
}
