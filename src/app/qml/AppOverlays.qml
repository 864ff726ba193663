import QtQuick
import Zuvo

// The overlay host: the router's output at the bottom, then the full-window
// layers (guided tour, first-run pages, what's-new card, update window,
// error-report prompt, splash) as OverlayLayer items, which stand above
// every dialog.
Item {
    id: host
    objectName: "appOverlays"
    anchors.fill: parent
    default property alias content: page.data
    // Until the splash is done no other layer shows.
    property bool splashDone: false
    // The splash starts when the pages under it are built.
    property bool pagesReady: true
    // Read from the first frame, not only once the first-run pages are done:
    // the card's first value is worked out when it is first read, and a new
    // user must be recorded as such before finishing the first run.
    readonly property bool whatsNewDue: WhatsNew.value
    // The full-window layer that holds the keyboard, topmost first; null
    // when the pages are free.
    readonly property Item modalLayer: splashLayer.visible ? splashLayer
                                     : updateLayer.visible ? updateLayer
                                     : whatsNewLayer.visible ? whatsNewLayer
                                     : firstRunLayer.visible ? firstRunLayer
                                     : tourLayer.visible ? tourLayer : null

    Item {
        id: page
        anchors.fill: parent
        // Under a modal layer or dialog (the done dialog too, which dims the
        // page) a screen reader finds only that layer.
        property bool readerHidden: host.modalLayer !== null || anyDialog.covering
        Accessible.role: Accessible.Pane
    }
    ModalWatch { id: anyDialog; overlay: tourLayer.parent }
    // When the last layer goes (the tour closed, the first-run pages done)
    // the keyboard lands on the page's heading or first control, as when a
    // screen opens; the layer's control it was on is gone.
    onModalLayerChanged: if (modalLayer === null) Qt.callLater(landOnPage)
    function landOnPage() {
        if (host.modalLayer === null && !anyDialog.open && !page.activeFocus)
            UiKit.landOn(page)
    }
    // The launch's update check waits for the first frame.
    Component.onCompleted: {
        Updates.checkOnLaunchAfterFirstFrame(host)
        makeDialogs()
    }

    NoticeBar {}

    // The dialogs come with the pages, which are the first to open them: the
    // first frame does not wait for them.
    property bool dialogsMade: false
    onPagesReadyChanged: makeDialogs()
    function makeDialogs() {
        if (dialogsMade || !pagesReady)
            return
        dialogsMade = true
        dialogs.createObject(host)
    }
    Component {
        id: dialogs
        Item {
            anchors.fill: parent
            SavedDialog {}
            AccountDialog {}
            ProfileDialog {}
        }
    }

    OverlayLayer {
        id: tourLayer
        order: 100
        visible: GuidedTour.showing
        Loader {
            anchors.fill: parent
            active: GuidedTour.showing
            sourceComponent: TourOverlay { session: GuidedTour.session }
        }
    }
    OverlayLayer {
        id: firstRunLayer
        order: 201
        readonly property bool shown: host.splashDone && !AppState.onboardingDone.value
        visible: shown
        Loader {
            anchors.fill: parent
            active: firstRunLayer.shown
            // As a screen that opens: on the landing it names.
            onLoaded: Qt.callLater(() => { if (item) UiKit.landOn(item) })
            sourceComponent: OnboardingScreen { onDone: AppState.onboardingDone.set() }
        }
    }
    OverlayLayer {
        id: whatsNewLayer
        order: 202
        readonly property bool shown: host.whatsNewDue && host.splashDone && AppState.onboardingDone.value
                                      && AppState.tourDone.value
        visible: shown
        Loader {
            anchors.fill: parent
            active: whatsNewLayer.shown
            sourceComponent: WhatsNewOverlay {}
        }
    }
    OverlayLayer {
        id: updateLayer
        order: 203
        readonly property bool shown: host.splashDone && AppState.onboardingDone.value && Updates.showWindow
        visible: shown
        Loader {
            anchors.fill: parent
            active: updateLayer.shown
            sourceComponent: UpdateOverlay {}
        }
    }
    OverlayLayer {
        id: errorReportLayer
        order: 204
        readonly property bool shown: host.splashDone && AppState.onboardingDone.value && ErrorReports.promptDue
        // Above a modal dialog the card could not be clicked: it waits
        // (keeping its state) until the dialog closes.
        visible: shown && !modals.open
        ModalWatch { id: modals; overlay: errorReportLayer.parent }
        Loader {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 20
            // The narrow shell's floating bar stays free below the card.
            anchors.bottomMargin: UiMetrics.wide ? 20 : 20 + 78
            width: Math.min(360, parent.width - 40)
            active: errorReportLayer.shown
            sourceComponent: ErrorReportPrompt {}
        }
    }
    OverlayLayer {
        id: splashLayer
        order: 205
        visible: !host.splashDone
        Loader {
            anchors.fill: parent
            active: !host.splashDone
            sourceComponent: IntroSplash {
                ready: host.pagesReady
                onDone: host.splashDone = true
            }
        }
    }
}
