import QtQuick
import Zuvo

// Tells a screen reader a screen's work in the words the screen shows: its
// start, its progress every few seconds, and a stop with what was kept
// (WorkSpeech decides what and when). Its end is told by what follows it,
// the Done dialog or a notice. Draws nothing.
Announcement {
    id: work
    property bool busy: false
    property string startText
    property string progressText
    property bool stopped: false

    text: speech.told

    WorkSpeech {
        id: speech
        busy: work.busy
        startText: work.startText
        progressText: work.progressText
        stopped: work.stopped
    }
}
