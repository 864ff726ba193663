import QtQuick
import Zuvo

// Reveals the hero panel (its children): a blueprint is drawn over 5.2 s, then
// cross-fades into the panel. Runs once per opening; with reduced motion the
// panel shows at once. The blueprint leaves the tree when the fade is done.
Item {
    id: intro
    objectName: "blueprintIntro"
    default property alias hero: heroLayer.data
    property real t: 0
    readonly property real fade: BlueprintTimeline.fade(t)

    // Holds the animation at one moment (pictures of the intro).
    function pin(value) {
        run.stop()
        t = value
    }

    Item {
        id: heroLayer
        anchors.fill: parent
        opacity: intro.fade
    }
    Loader {
        objectName: "blueprintLayer"
        anchors.fill: parent
        active: intro.fade < 1
        sourceComponent: BlueprintPainter {
            t: intro.t
            opacity: 1 - intro.fade
        }
    }
    NumberAnimation {
        id: run
        target: intro
        property: "t"
        from: 0
        to: 1
        duration: BlueprintTimeline.duration
    }
    Component.onCompleted: {
        if (UiMetrics.reduceMotion)
            t = 1
        else
            run.start()
    }
}
