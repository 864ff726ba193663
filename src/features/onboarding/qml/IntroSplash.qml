import QtQuick
import Zuvo

// The start splash: logo and wordmark come in, the layer fades out, then
// `done` once; with reduced motion only the background, done after 250 ms.
Rectangle {
    id: splash
    objectName: "introSplash"
    signal done()
    property real t: 0
    property bool started: false

    color: AppTheme.colors.background
    opacity: SplashTimeline.layerOpacity(t)

    MouseArea {
        anchors.fill: parent
        enabled: SplashTimeline.blocksInput(splash.t)
        acceptedButtons: Qt.AllButtons
        hoverEnabled: enabled
        onWheel: function(w) { w.accepted = true }
    }
    Column {
        anchors.centerIn: parent
        spacing: 20
        ZuvoLogo {
            size: 128
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: SplashTimeline.logoOpacity(splash.t)
            scale: SplashTimeline.logoScale(splash.t)
        }
        ZuvoWordmark {
            height: 40
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property real w: SplashTimeline.wordmark(splash.t)
            opacity: w
            transform: Translate { y: (1 - SplashTimeline.wordmark(splash.t)) * 12 }
        }
    }
    NumberAnimation {
        id: run
        target: splash
        property: "t"
        from: 0
        to: 1
        duration: SplashTimeline.duration()
        onFinished: if (splash.visible) splash.done()
    }
    Timer {
        id: reduced
        interval: SplashTimeline.reducedMotionDone()
        onTriggered: if (splash.visible) splash.done()
    }
    // Starts once `ready`: the pages under the splash are built.
    property bool ready: true
    onReadyChanged: start()
    Component.onCompleted: start()
    function start() {
        if (started || !ready)
            return
        started = true
        if (UiMetrics.reduceMotion) {
            t = 0
            reduced.start()
        } else {
            run.start()
        }
    }
}
