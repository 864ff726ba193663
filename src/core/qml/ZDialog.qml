import QtQuick
import QtQuick.Controls
import Zuvo

// Every dialog of the app: centred in the window, scaled like the interface.
Dialog {
    id: dialog
    parent: Overlay.overlay
    modal: true
    focus: true // keys and Tab stay inside until it closes; the focus then goes back
    scale: UiMetrics.scale
    transformOrigin: Popup.TopLeft
    x: Math.round((parent ? parent.width - width * scale : 0) / 2)
    y: Math.round((parent ? parent.height - height * scale : 0) / 2)
    enter: Transition {
        enabled: !UiMetrics.reduceMotion
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        enabled: !UiMetrics.reduceMotion
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 }
    }
    background: Rectangle {
        color: AppTheme.colors.surface
        radius: 16
    }
}
