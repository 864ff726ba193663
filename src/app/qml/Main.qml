import QtQuick
import QtQuick.Controls
import Zuvo

// ZuvoApp: the root view. Everything the router shows sits inside the
// desktop scaler and the overlay host, once for the whole application.
ApplicationWindow {
    id: root
    x: 10
    y: 10
    width: 1280
    height: 820
    visible: true
    title: L10n.appTitle
    color: AppTheme.colors.background

    // At launch the first frame is the bare window, drawn at once; the pages
    // (most of the start-up's work) are built just after it, under the
    // splash, which starts once they are there.
    property bool pagesAfterFirstFrame: false
    property bool firstFrameDrawn: false
    readonly property bool pagesShown: !pagesAfterFirstFrame || firstFrameDrawn

    // The Basic controls take their colours from the theme.
    palette {
        window: AppTheme.colors.background
        windowText: AppTheme.colors.text
        base: AppTheme.colors.surfaceVariant
        alternateBase: AppTheme.colors.surfaceAlt
        text: AppTheme.colors.text
        placeholderText: AppTheme.colors.textFaint
        button: AppTheme.colors.surface
        buttonText: AppTheme.colors.text
        brightText: "white"
        highlight: AppTheme.colors.primary
        highlightedText: "white"
        link: AppTheme.colors.accent
        mid: AppTheme.colors.border
        dark: AppTheme.colors.textFaint
        light: AppTheme.colors.surface
        shadow: "#33000000"
        toolTipBase: "#26262B"
        toolTipText: "white"
    }

    DesktopScale {
        anchors.fill: parent
        AppOverlays {
            id: overlays
            pagesReady: root.pagesShown
            RouterView {
                anchors.fill: parent
                stack: root.pagesShown ? AppRouter.rootStack : null
            }
        }
    }

    // The theme's focus ring: a 2 px `info` outline on the control the
    // keyboard moved to, above pages and popups alike, with a 2 px inner
    // edge that stands out where `info` does not (on the red fills).
    KeyboardFocus {
        id: keyboardFocus
        window: root
        ringParent: focusRing.parent
        fence: overlays.modalLayer
    }
    // Laid on the control's box; the outline lies just outside it and the
    // inner edge on its rim, so the ring covers no more of the control than
    // a single outline did.
    Item {
        id: focusRing
        objectName: "focusRing"
        parent: root.Overlay.overlay
        z: 1000
        visible: keyboardFocus.target !== null && width > 0
        x: keyboardFocus.ring.x
        y: keyboardFocus.ring.y
        width: keyboardFocus.ring.width
        height: keyboardFocus.ring.height
        Accessible.ignored: true

        Rectangle {
            objectName: "focusRingOutline"
            anchors.fill: parent
            anchors.margins: -2
            radius: keyboardFocus.ringRadius > 0 ? keyboardFocus.ringRadius + 2 : 0
            color: "transparent"
            border.width: 2
            border.color: AppTheme.colors.info
        }
        Rectangle {
            objectName: "focusRingHalo"
            anchors.fill: parent
            radius: keyboardFocus.ringRadius
            color: "transparent"
            border.width: 2
            border.color: AppTheme.focusHalo
        }
    }
}
