import QtQuick
import Zuvo

// Shows a stack of pages. Pages below the top keep their state; only the top
// page (and the one under it while the top comes in) is drawn.
Item {
    id: view
    property PageStackModel stack
    property bool topEntering: false

    // The page that comes on top, new or uncovered, takes the focus on the
    // item its screen names as its landing (`landing`: the viewer's
    // document, the editor's heading), so a reader says where the user is.
    // A screen that names none keeps a control of its own that took the
    // focus, else lands on its heading or first control (a bare page is read
    // as nothing).
    function focusTop() {
        const top = pages.itemAt(view.stack.count - 1)
        if (!top)
            return
        const named = top.screenItem && top.screenItem.landing
        if (!named && top.activeFocus)
            return
        if (!UiKit.landOn(top))
            top.forceActiveFocus()
    }
    Connections {
        target: view.stack
        function onCountChanged() { Qt.callLater(view.focusTop) }
    }

    Repeater {
        id: pages
        model: view.stack
        delegate: PageFrame {
            required property int index
            required property int pageKey
            required property string path
            required property string location
            required property string screen
            required property var screenArgs
            required property var query
            required property var argument
            required property bool animate
            required property var shellPages

            width: view.width
            height: view.height
            z: index
            visible: index === view.stack.count - 1 || (index === view.stack.count - 2 && view.topEntering)
            enterAnimated: animate && !UiMetrics.reduceMotion
            onEnteringChanged: if (index === view.stack.count - 1) view.topEntering = entering

            Component.onCompleted: if (index === view.stack.count - 1) Qt.callLater(view.focusTop)
            source: AppRouter.screenSource(screen)
            route: ({ key: pageKey, screen: screen, path: path, location: location, query: query,
                      argument: argument, args: screenArgs, shellPages: shellPages })
        }
    }
}
