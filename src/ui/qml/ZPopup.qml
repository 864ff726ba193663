import QtQuick
import QtQuick.Controls
import Zuvo

// Every popup of the app: popups live in the window's unscaled overlay, so
// they carry the desktop scale themselves. Opening fades only, so the scale
// is never animated away. A reader hears `name` as the popup's own (a sheet's
// heading, a drop-down's choice) when the focus enters it: a Dialog, as its
// title is what names a popup for readers; it draws no title or buttons.
Dialog {
    id: popup
    required property string name
    title: name
    header: null
    footer: null
    focus: true // keys and Tab stay inside until it closes; the focus then goes back
    scale: UiMetrics.scale
    transformOrigin: Popup.TopLeft
    padding: 12
    // Popups run a Transition whatever its `enabled` says: reduced motion
    // takes the transitions away, so the popup opens and closes at once.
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
        radius: 12
        border.color: AppTheme.colors.border
    }
}
