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
    // Until the splash is done no other layer shows.
    property bool splashDone: true

    OverlayLayer {
        id: whatsNewLayer
        order: 202
        readonly property bool shown: host.splashDone && AppState.onboardingDone.value && AppState.tourDone.value
                                      && WhatsNew.value
        visible: shown
        Loader {
            anchors.fill: parent
            active: whatsNewLayer.shown
            sourceComponent: WhatsNewOverlay {}
        }
    }
}
