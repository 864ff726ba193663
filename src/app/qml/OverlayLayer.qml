import QtQuick
import QtQuick.Controls
import Zuvo

// A full-window layer above popups and dialogs: it lives in the window's
// overlay and carries the desktop scale itself. Layers: tour 100, overlay
// host 200 and up (first-run 201, what's new 202, update 203, error-report
// prompt 204, splash 205).
Item {
    id: overlayLayer
    property int order: 200
    default property alias content: box.data

    parent: Overlay.overlay
    z: order
    anchors.fill: parent

    Item {
        id: box
        width: UiMetrics.width
        height: UiMetrics.height
        scale: UiMetrics.scale
        transformOrigin: Item.TopLeft
    }
}
