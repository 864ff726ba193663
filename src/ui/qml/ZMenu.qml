import QtQuick
import QtQuick.Controls
import Zuvo

// Every pop-up menu of the app, scaled like the interface. Each sets its
// `title`, which names it for a screen reader as it opens.
Menu {
    // The keys start on the first item, as a desktop menu's do: a reader
    // says the menu and that item as it opens, where nothing had the focus
    // to speak of until Down.
    onOpened: {
        for (let i = 0; i < count; ++i) {
            const item = itemAt(i)
            if (item && item.visible && item.enabled && typeof item.triggered === "function") {
                currentIndex = i
                item.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
    }
    scale: UiMetrics.scale
    transformOrigin: Popup.TopLeft
    // Keeps the items' labels and highlight clear of the rounded border.
    padding: 6
    margins: 8
    // Popups run a Transition whatever its `enabled` says: reduced motion
    // takes the transition away, so the menu opens at once.
    enter: UiMetrics.reduceMotion ? null : fadeIn
    readonly property Transition fadeIn: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {}
    background: Rectangle {
        implicitWidth: 200
        color: AppTheme.colors.surface
        radius: 12
        border.color: AppTheme.colors.border
    }
}
