import QtQuick
import Zuvo

// The shell's frame around its own stack of pages. The sidebar, top bar and
// bottom bar join this frame with the shell.
Item {
    id: shell
    property var route

    RouterView {
        anchors.fill: parent
        stack: shell.route ? shell.route.shellPages : null
    }
}
