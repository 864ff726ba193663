import QtQuick
import QtQuick.Controls
import Zuvo

// "/organize": every page as a tile in a grid that scrolls by itself; drag
// a tile onto another to move it there, turn or delete pages, then save.
// Wide: the file card, the panel, "Rotate all" and "Reset" in a 340 px
// column. Narrow: only a full-width save button under the grid.
Item {
    id: screen
    objectName: "organizeScreen"
    property var route
    readonly property bool wide: UiMetrics.wide
    readonly property real inset: wide ? 28 : 16
    property int dragIndex: -1  // the tile being dragged, or -1
    // The grid is one Tab stop, the page and part (PageTile.tabPart) the
    // keys last stood on. Left and Right go to the page before or after,
    // on the same part; Up and Down go between a page and its buttons;
    // Home and End to the first and last page.
    property int stopIndex: 0
    property int stopPart: 0
    function focusTile(index, part) {
        if (index < 0 || index >= grid.count)
            return false
        grid.positionViewAtIndex(index, GridView.Contain)
        grid.forceLayout()
        const cell = grid.itemAtIndex(index)
        if (!cell)
            return false
        cell.tile.focusPart(part)
        return true
    }
    function walk(index, part, key) {
        switch (key) {
        case Qt.Key_Left: focusTile(index - 1, part); break
        case Qt.Key_Right: focusTile(index + 1, part); break
        case Qt.Key_Up: focusTile(index, Math.max(0, part - 1)); break
        case Qt.Key_Down: focusTile(index, Math.min(3, part + 1)); break
        case Qt.Key_Home: focusTile(0, 0); break
        case Qt.Key_End: focusTile(grid.count - 1, 0); break
        }
    }
    // The shell's floating bar covers the bottom of a narrow window.
    readonly property real bottomInset: wide ? 0 : 66 + 12

    OrganizeController { id: organize; objectName: "toolState"; view: screen }
    // A page moved from the keyboard says where it is now.
    Announcement { id: moveTold; objectName: "organizeMoveAnnouncement" }
    Component.onCompleted: organize.start()

    // Files dropped from outside; pages dragged inside carry their own key.
    DropArea {
        objectName: "toolDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: function(drag) { drag.accept(Qt.CopyAction); organize.dragEntered() }
        onExited: organize.dragLeft()
        onDropped: function(drop) { organize.drop(drop.urls) }
    }

    ToolHeader {
        id: header
        x: screen.inset
        y: 12
        width: parent.width - 2 * screen.inset
        titleA: L10n.organizeTitleA
        titleB: L10n.organizeTitleB
        // Once the pages are in, the keys that move one too, beside the drag.
        subtitle: organize.loaded ? L10n.organizeSubtitleLoaded + " " + L10n.organizeMoveKeys : L10n.organizeSubtitle
    }

    // No file yet: the card fills the area below the header and scrolls there.
    Flickable {
        id: empty
        visible: !organize.loaded
        anchors.top: header.bottom
        anchors.topMargin: 20
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: screen.inset
        anchors.rightMargin: screen.inset
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: emptyCard.height + 24 + screen.bottomInset
        PdfFileCard {
            id: emptyCard
            objectName: "pdfFileCard"
            width: empty.width
            height: Math.max(implicitHeight, empty.height - 24)
            accent: "#2F6FEB"
            prompt: L10n.toolDropPdfPrompt
            onPick: function() { organize.pick() }
            dragging: organize.dragging
            busy: false
        }
    }

    Item {
        id: body
        visible: organize.loaded
        anchors.top: header.bottom
        anchors.topMargin: 20
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: screen.inset
        anchors.rightMargin: screen.inset

        Text {
            objectName: "organizeNoPages"
            visible: organize.slotCount === 0
            anchors.centerIn: grid
            width: grid.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: L10n.organizeNoPages
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySmallSize
        }

        GridView {
            id: grid
            objectName: "organizeGrid"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: screen.wide ? side.left : parent.right
            anchors.rightMargin: screen.wide ? 24 : 0
            anchors.bottom: screen.wide ? parent.bottom : saveButton.top
            anchors.bottomMargin: screen.wide ? 0 : 12
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            visible: organize.slotCount > 0
            model: organize.pageSlots
            // The pages' list for a reader (each tile is one of its items).
            Accessible.role: Accessible.List
            Accessible.name: L10n.organizePageList
            // A deleted page's tile is kept for the next page rather than
            // destroyed while a reader still holds it as the last focus:
            // Orca 43 says nothing of a focus that follows a destroyed one.
            reuseItems: true
            readonly property int columns: Math.max(1, Math.ceil(width / 190))
            cellWidth: Math.floor(width / columns)
            cellHeight: Math.floor((cellWidth - 12) / 0.66) + 12
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: cell
                required property int index
                required property int page
                required property int quarterTurns
                width: grid.cellWidth
                height: grid.cellHeight
                readonly property alias tile: pageTile
                PageTile {
                    id: pageTile
                    objectName: "pageTile-" + cell.index
                    tabPart: Math.min(screen.stopIndex, grid.count - 1) === cell.index ? screen.stopPart : -1
                    onPartFocused: (part) => { screen.stopIndex = cell.index; screen.stopPart = part }
                    onWalk: function(part, key) { screen.walk(cell.index, part, key) }
                    x: 6
                    y: 6
                    width: cell.width - 12
                    height: cell.height - 12
                    document: organize.thumbnails
                    page: cell.page
                    quarterTurns: cell.quarterTurns
                    position: cell.index + 1
                    busy: organize.busy
                    dragged: screen.dragIndex === cell.index
                    dragProxy: proxy
                    onRotate: function(turns) { turns === 3 ? organize.rotateLeft(cell.index) : organize.rotateRight(cell.index) }
                    // Its keys go to the same button of the page in its place (KeyboardFocus).
                    onDelete: function() { organize.remove(cell.index) }
                    onDragStart: function(point, fraction, active) {
                        if (active) {
                            screen.dragIndex = cell.index
                            return
                        }
                        proxy.page = cell.page
                        proxy.quarterTurns = cell.quarterTurns
                        proxy.position = cell.index + 1
                        const hot = Qt.point(fraction.x * proxy.width, fraction.y * proxy.height)
                        proxy.Drag.hotSpot = hot
                        proxy.x = point.x - hot.x
                        proxy.y = point.y - hot.y
                    }
                    onDragEnd: function() {
                        if (screen.dragIndex >= 0)
                            proxy.Drag.drop()
                        screen.dragIndex = -1
                    }
                    canAccept: function() { return !organize.busy && screen.dragIndex >= 0 && screen.dragIndex !== cell.index }
                    onDropHere: function() { organize.move(screen.dragIndex, cell.index) }
                    count: grid.count
                    onMove: function(step) {
                        const to = cell.index + step
                        if (to < 0 || to >= grid.count)
                            return
                        const page = cell.page
                        organize.move(cell.index, to)
                        moveTold.text = L10n.listRowMoved(L10n.ocrPage(page), to + 1, grid.count)
                        // The grid applies the move on its next layout pass; until then the
                        // tile at `to` is the one moved aside. Lay out now, then refocus.
                        Qt.callLater(function() {
                            grid.forceLayout()
                            const moved = grid.itemAtIndex(to)
                            for (let i = 0; moved && i < moved.children.length; ++i) {
                                if (moved.children[i].objectName === "pageTile-" + to)
                                    moved.children[i].forceActiveFocus(Qt.TabFocusReason)
                            }
                        })
                    }
                }
            }
        }

        PrimaryButton {
            id: saveButton
            objectName: "organizeSaveNarrow"
            visible: !screen.wide
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: screen.bottomInset + 12
            label: L10n.organizeSave
            iconName: "save"
            busy: organize.busy
            callback: organize.slotCount > 0 && !organize.busy ? function() { organize.save() } : null
        }

        Flickable {
            id: side
            visible: screen.wide
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            width: 340
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentHeight: sideColumn.height + 32
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: sideColumn
                width: side.width
                spacing: 12
                PdfFileCard {
                    objectName: "organizeFileCard"
                    width: parent.width
                    compact: true
                    accent: "#2F6FEB"
                    prompt: L10n.toolDropPdfPrompt
                    onPick: function() { organize.pick() }
                    fileName: organize.loaded ? organize.fileName : ""
                    detail: organize.fileDetail
                    dragging: false
                    busy: organize.busy
                }
                ToolActionPanel {
                    objectName: "toolActionPanel"
                    width: parent.width
                    status: organize.status
                    actionLabel: L10n.organizeSave
                    actionIcon: "save"
                    onAction: organize.slotCount > 0 ? function() { organize.save() } : null
                    busy: organize.busy
                    extra: Row {
                        spacing: 8
                        ZButton {
                            objectName: "organizeRotateAll"
                            width: (parent.width - 8) / 2
                            variant: "outlined"
                            iconName: "rotate_right"
                            text: L10n.organizeRotateAll
                            enabled: !organize.busy
                            onClicked: organize.rotateAll()
                        }
                        ZButton {
                            objectName: "organizeReset"
                            width: (parent.width - 8) / 2
                            variant: "outlined"
                            iconName: "restart_alt"
                            text: L10n.organizeReset
                            enabled: !organize.busy
                            onClicked: organize.reset()
                        }
                    }
                }
            }
        }
    }

    // The floating copy of the dragged tile: follows the pointer at the
    // point where the tile was taken.
    Item {
        id: proxy
        objectName: "organizeDragProxy"
        property int page: 1
        property int quarterTurns: 0
        property int position: 1
        width: 130
        height: 170
        z: 10
        visible: screen.dragIndex >= 0
        opacity: 0.92
        Drag.active: screen.dragIndex >= 0
        Drag.keys: ["application/x-zuvo-page"]
        Drag.source: proxy
        Rectangle { x: 2; y: 6; width: parent.width; height: parent.height; radius: 12; color: Qt.rgba(0, 0, 0, 0.10) }
        Rectangle { x: 1; y: 3; width: parent.width; height: parent.height; radius: 12; color: Qt.rgba(0, 0, 0, 0.10) }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: AppTheme.colors.surface
            border.color: AppTheme.colors.border
            PdfThumbnail {
                anchors.fill: parent
                anchors.margins: 10
                anchors.bottomMargin: 30
                document: organize.thumbnails
                page: proxy.page
                quarterTurns: proxy.quarterTurns
                dpiCap: 110
            }
            Text {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter
                text: proxy.position
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.bodySize
                font.weight: Font.Bold
            }
        }
    }
}
