import QtQuick
import QtQuick.Controls
import Zuvo

// A tool screen's two parts: from 900 px two columns (the main part takes
// the free width, the side part `sideWidth`), below one column with the side
// part under the main one. The whole scrolls, or each column by itself when
// `columnScroll` (wide only). Switching layout moves the parts and keeps
// their items.
Item {
    id: layout
    property Component main: null
    property Component side: null
    property real sideWidth: 360
    property bool columnScroll: false
    readonly property bool wide: UiMetrics.wide
    readonly property real inset: wide ? 28 : 16
    readonly property real gap: 24
    readonly property bool splitScroll: wide && columnScroll

    Flickable {
        id: page
        anchors.fill: parent
        clip: true
        interactive: !layout.splitScroll
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: layout.splitScroll ? height
                     : (layout.wide ? Math.max(mainPart.height, sidePart.height)
                                    : mainPart.height + layout.gap + sidePart.height) + 12 + 32
        ScrollBar.vertical: ScrollBar { visible: !layout.splitScroll }
        onMovementStarted: Qt.inputMethod.hide()

        Flickable {
            id: mainPart
            x: layout.inset
            y: 12
            width: layout.wide ? page.width - 2 * layout.inset - layout.gap - layout.sideWidth : page.width - 2 * layout.inset
            height: layout.splitScroll ? page.height - 12 : mainLoader.height
            contentHeight: mainLoader.height + (layout.splitScroll ? 32 : 0)
            interactive: layout.splitScroll
            clip: layout.splitScroll
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { visible: layout.splitScroll }
            Loader {
                id: mainLoader
                width: parent.width
                sourceComponent: layout.main
            }
        }
        Flickable {
            id: sidePart
            x: layout.wide ? page.width - layout.inset - layout.sideWidth : layout.inset
            y: layout.wide ? 12 : 12 + mainPart.height + layout.gap
            width: layout.wide ? layout.sideWidth : page.width - 2 * layout.inset
            height: layout.splitScroll ? page.height - 12 : sideLoader.height
            contentHeight: sideLoader.height + (layout.splitScroll ? 32 : 0)
            interactive: layout.splitScroll
            clip: layout.splitScroll
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { visible: layout.splitScroll }
            Loader {
                id: sideLoader
                width: parent.width
                sourceComponent: layout.side
            }
        }
    }
}
