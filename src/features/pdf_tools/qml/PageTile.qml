import QtQuick
import QtQuick.Controls
import Zuvo

// One page of the organized result: the thumbnail turned as it will be
// saved, its place in bold, and turn-left, turn-right and delete buttons.
// The thumbnail area starts a drag (the screen's floating copy follows the
// pointer) and takes dropped pages, with a primary border while one hovers.
Item {
    id: tile
    property ThumbnailDocument document
    property int page: 1
    property int quarterTurns: 0
    property int position: 1 // 1-based place in the result
    property bool busy: false
    property bool dragged: false // this tile is being dragged: drawn faint
    property Item dragProxy: null
    property var onRotate: null  // function(turns)
    property var onDelete: null
    property var onDragStart: null // function(point in the proxy's parent)
    property var onDragEnd: null
    property var canAccept: null   // function(): whether a hovering page may drop here
    property var onDropHere: null
    property int count: 0           // pages in the result, for the place read out
    property var onMove: null       // function(step): the keyboard's move, -1 or +1

    opacity: dragged ? 0.3 : 1

    // The grid is one Tab stop: the part of one tile (0 the page, 1 to 3
    // its buttons) that the keys last stood on takes Tab, the others only
    // the arrows (onWalk) and the pointer. -1: none of this tile's.
    property int tabPart: -1
    property var onWalk: null       // function(part, key): an arrow, Home or End on a part
    signal partFocused(int part)
    // Gives the part the focus, as the arrows do.
    function focusPart(part) {
        const target = part === 0 ? tile : buttons.children[part - 1]
        if (target && target.enabled)
            target.forceActiveFocus(Qt.TabFocusReason)
        else
            tile.forceActiveFocus(Qt.TabFocusReason)
    }
    // Whether the page or one of its buttons has the keys.
    function holdsKeys() {
        for (let i = 0; i < buttons.children.length; ++i)
            if (buttons.children[i].activeFocus)
                return true
        return activeFocus
    }
    function walk(part, event) {
        if (event.modifiers !== Qt.NoModifier || typeof onWalk !== "function")
            return
        if ([Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End].indexOf(event.key) < 0)
            return
        event.accepted = true
        onWalk(part, event.key)
    }

    // From the keyboard the focused page moves with Ctrl (or Alt) and the
    // arrows; its name carries its place, so the move is read out.
    // (Qt keeps the item that has the focus reachable by Tab meanwhile.)
    activeFocusOnTab: tabPart === 0 || activeFocus
    onActiveFocusChanged: if (activeFocus) partFocused(0)
    Accessible.role: Accessible.ListItem
    // languageCode: read again in a new language.
    Accessible.name: L10n.languageCode ? L10n.viewerMatchOf(position, count) + ". " + L10n.ocrPage(page) : ""
    Keys.onPressed: function(event) {
        const step = event.key === Qt.Key_Left || event.key === Qt.Key_Up ? -1
                   : event.key === Qt.Key_Right || event.key === Qt.Key_Down ? 1 : 0
        if (step === 0 || !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier)) || busy) {
            walk(0, event)
            return
        }
        event.accepted = true
        if (typeof onMove === "function")
            onMove(step)
    }

    readonly property size pageSize: document ? document.pageSize(page - 1) : Qt.size(595, 842)
    readonly property bool sideways: quarterTurns % 2 === 1
    readonly property real pageAspect: sideways ? pageSize.height / Math.max(1, pageSize.width)
                                                : pageSize.width / Math.max(1, pageSize.height)

    Item {
        id: thumbArea
        objectName: "pageTileThumb"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: number.top
        anchors.margins: 6
        anchors.bottomMargin: 4

        readonly property real boxWidth: Math.min(width, height * tile.pageAspect)
        readonly property real boxHeight: boxWidth / Math.max(0.01, tile.pageAspect)

        Item {
            id: pageBox
            width: thumbArea.boxWidth
            height: thumbArea.boxHeight
            anchors.centerIn: parent
            // A soft shadow under the page.
            Rectangle { x: -1; y: 1; width: parent.width + 2; height: parent.height + 2; radius: 3; color: Qt.rgba(0, 0, 0, 0.06) }
            Rectangle { y: 1; width: parent.width; height: parent.height; radius: 2; color: Qt.rgba(0, 0, 0, 0.08) }
            Rectangle {
                anchors.fill: parent
                color: "white"
                PdfThumbnail {
                    objectName: "pageTileImage"
                    anchors.fill: parent
                    document: tile.document
                    page: tile.page
                    quarterTurns: tile.quarterTurns
                    dpiCap: 110
                }
            }
        }
        Rectangle {
            objectName: "pageTileDropBorder"
            anchors.fill: pageBox
            anchors.margins: -4
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: AppTheme.colors.primary
            opacity: drop.containsDrag ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
        MouseArea {
            id: grab
            anchors.fill: parent
            enabled: !tile.busy
            cursorShape: tile.busy ? Qt.ArrowCursor : (drag.active ? Qt.ClosedHandCursor : Qt.OpenHandCursor)
            drag.target: tile.busy ? null : tile.dragProxy
            drag.threshold: 4
            preventStealing: true
            // The floating copy is placed before the drag starts: the area moves it
            // from where it stood at the press.
            onPressed: function(mouse) {
                if (tile.dragProxy && typeof tile.onDragStart === "function")
                    tile.onDragStart(grab.mapToItem(tile.dragProxy.parent, mouse.x, mouse.y),
                                     Qt.point(mouse.x / Math.max(1, width), mouse.y / Math.max(1, height)), false)
            }
            drag.onActiveChanged: {
                if (drag.active) {
                    if (typeof tile.onDragStart === "function")
                        tile.onDragStart(null, null, true)
                } else if (typeof tile.onDragEnd === "function") {
                    tile.onDragEnd()
                }
            }
        }
        DropArea {
            id: drop
            anchors.fill: parent
            keys: ["application/x-zuvo-page"]
            onEntered: function(drag) {
                drag.accepted = typeof tile.canAccept === "function" && tile.canAccept()
            }
            onDropped: function(drop) {
                if (typeof tile.onDropHere === "function")
                    tile.onDropHere()
            }
        }
    }

    Text {
        id: number
        objectName: "pageTileNumber"
        anchors.bottom: buttons.top
        anchors.bottomMargin: 2
        anchors.horizontalCenter: parent.horizontalCenter
        text: tile.position
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Bold
    }

    Row {
        id: buttons
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Math.max(0, (tile.width - 3 * 32) / 4)
        // Each says its page to a reader, which meets it apart from the
        // page (the arrows go from button to button across the pages);
        // languageCode: read again in a new language.
        TileButton {
            objectName: "pageTileRotateLeft"
            part: 1
            enabled: !tile.busy
            glyph: "rotate_left"
            tip: L10n.organizeRotateLeft
            Accessible.name: L10n.languageCode ? L10n.organizeRotateLeftPage(tile.position) : ""
            onClicked: if (typeof tile.onRotate === "function") tile.onRotate(3)
        }
        TileButton {
            objectName: "pageTileRotateRight"
            part: 2
            enabled: !tile.busy
            glyph: "rotate_right"
            tip: L10n.organizeRotateRight
            Accessible.name: L10n.languageCode ? L10n.organizeRotateRightPage(tile.position) : ""
            onClicked: if (typeof tile.onRotate === "function") tile.onRotate(1)
        }
        TileButton {
            objectName: "pageTileDelete"
            KeyboardFocus.discards: true
            part: 3
            enabled: !tile.busy
            glyph: "delete_outline"
            tip: L10n.organizeDeletePage
            tint: AppTheme.colors.error
            Accessible.name: L10n.languageCode ? L10n.organizeDeletePageNumber(tile.position) : ""
            onClicked: if (typeof tile.onDelete === "function") tile.onDelete()
        }
    }

    component TileButton: ToolButton {
        id: button
        property string glyph
        property string tip
        property color tint: AppTheme.colors.textMuted
        property int part
        implicitWidth: 32
        implicitHeight: 32
        focusPolicy: tile.tabPart === part || activeFocus ? Qt.StrongFocus : Qt.ClickFocus
        onActiveFocusChanged: if (activeFocus) tile.partFocused(part)
        Keys.onPressed: (event) => tile.walk(part, event)
        contentItem: Icon { icon: button.glyph; size: 20; color: button.tint; opacity: button.enabled ? 1 : 0.4 }
        background: Rectangle {
            radius: 16
            color: button.down ? AppTheme.colors.border : button.hovered ? AppTheme.colors.surfaceVariant : "transparent"
            border.width: button.visualFocus ? 2 : 0
            border.color: AppTheme.colors.info
        }
        ZToolTip { visible: button.hovered; text: button.tip }
    }
}
