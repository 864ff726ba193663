import QtQuick
import Zuvo

// The overlay host: the router's output at the bottom, then the full-window
// layers (first-run pages, what's-new card, update window, error-report
// prompt, splash) as OverlayLayer items, which stand above every dialog.
Item {
    id: host
    objectName: "appOverlays"
    anchors.fill: parent
    default property alias content: page.data

    Item {
        id: page
        anchors.fill: parent
    }
    NoticeBar {}
    SavedDialog {}
}
