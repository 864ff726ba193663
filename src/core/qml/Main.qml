import QtQuick
import QtQuick.Window
import Zuvo

// ZuvoApp: the root view. Everything the router shows sits inside the
// desktop scaler and the overlay host, once for the whole application.
Window {
    id: root
    x: 10
    y: 10
    width: 1280
    height: 820
    visible: true
    title: L10n.appTitle
    color: AppTheme.colors.background

    DesktopScale {
        anchors.fill: parent
        AppOverlays {
            RouterView {
                anchors.fill: parent
                stack: AppRouter.rootStack
            }
        }
    }
}
