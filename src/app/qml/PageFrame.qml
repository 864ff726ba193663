import QtQuick
import Zuvo

// One page: the screen over the theme's background, coming in over 240 ms
// (fade and a slide up from 1.5 % of its height, ease-out cubic); leaving
// has no animation. A focus scope: keys go to the page on top, and the
// first Tab lands on its first control.
FocusScope {
    id: frame
    property url source
    property var route
    property bool enterAnimated: true
    readonly property bool entering: enter.running
    readonly property Item screenItem: loader.item

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: setSource(frame.source, { route: frame.route })
    }
    onRouteChanged: if (loader.item) loader.item.route = route

    opacity: 1
    transform: Translate { id: slide }
    layer.enabled: enter.running

    ParallelAnimation {
        id: enter
        NumberAnimation { target: frame; property: "opacity"; from: 0; to: 1; duration: 240; easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "y"; from: frame.height * 0.015; to: 0; duration: 240; easing.type: Easing.OutCubic }
    }
    Component.onCompleted: if (enterAnimated) enter.start()
}
