import QtQuick
import Zuvo

// Its content fades in while sliding up into place, once, after `delay`;
// at once when motion is reduced. Removal before the delay cancels it.
Item {
    id: fade
    default property alias content: box.data
    property int delay: 0
    property int duration: 420
    property real offset: 14
    property real progress: 0
    property bool started: false

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        width: fade.width
        height: fade.height
        opacity: fade.progress
        transform: Translate { y: (1 - fade.progress) * fade.offset }
    }
    NumberAnimation {
        id: run
        target: fade
        property: "progress"
        from: 0
        to: 1
        duration: fade.duration
        easing.type: Easing.OutCubic
    }
    Timer {
        id: wait
        interval: fade.delay
        // Nobody sees a covered page's fade: its content is simply there
        // when the page shows again.
        onTriggered: {
            if (fade.visible)
                run.start()
            else
                fade.progress = 1
        }
    }
    Component.onCompleted: {
        if (started)
            return
        started = true
        if (UiMetrics.reduceMotion)
            progress = 1
        else if (delay <= 0)
            run.start()
        else
            wait.start()
    }
}
