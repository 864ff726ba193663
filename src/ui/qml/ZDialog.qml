import QtQuick
import QtQuick.Controls
import Zuvo

// Every dialog of the app: centred in the window, scaled like the interface.
// A screen reader hears `heading` and `message` as the dialog's name when
// the focus enters it, and the focus starts on `initialFocus` every time.
Dialog {
    id: dialog
    property string heading
    property string message
    property Item initialFocus: null

    parent: Overlay.overlay
    modal: true
    focus: true // keys and Tab stay inside until it closes; the focus then goes back
    // The title names the dialog for readers; each dialog draws its own
    // heading. A heading that ends a sentence ("Delete this file?") takes no
    // second stop.
    title: heading === "" ? message
         : message === "" ? heading
         : heading + (/[.?!:…]$/.test(heading) ? " " : ". ") + message
    header: null
    onOpened: if (initialFocus) initialFocus.forceActiveFocus(Qt.TabFocusReason)
    scale: UiMetrics.scale
    transformOrigin: Popup.TopLeft
    x: Math.round((parent ? parent.width - width * scale : 0) / 2)
    y: Math.round((parent ? parent.height - height * scale : 0) / 2)
    // Popups run a Transition whatever its `enabled` says: reduced motion
    // takes the transitions away, so the dialog opens and closes at once and
    // a closing one holds no click meant for the page under it.
    enter: UiMetrics.reduceMotion ? null : fadeIn
    exit: UiMetrics.reduceMotion ? null : fadeOut
    readonly property Transition fadeIn: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    readonly property Transition fadeOut: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }
    background: Rectangle {
        color: AppTheme.colors.surface
        radius: 16
    }
}
