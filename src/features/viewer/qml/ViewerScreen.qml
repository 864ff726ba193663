import QtQuick
import Zuvo

// "/viewer": one document over the whole window. State and shortcuts live in
// ViewerController; this view binds to it and forwards the component's calls.
FocusScope {
    id: screen
    objectName: "viewerScreen"
    property var route
    property alias controller: viewer
    // Where the keyboard lands whenever the viewer shows: the document, read
    // by its name; its pages take the keys at once and pass up the shortcuts.
    readonly property Item landing: pdf.view

    ViewerController {
        id: viewer
        wide: UiMetrics.wide
        view: screen
    }

    // The route argument is read once: switching documents changes the
    // controller's, not the route's.
    Component.onCompleted: {
        viewer.args = screen.route.argument
        Qt.callLater(viewer.start)
    }
    // A covered viewer whose document was closed (from the shell's strip) is
    // never shown again: going back passes it by.
    Connections {
        target: AppState.openDocuments
        function onChanged() {
            if (!screen.visible && viewer.documentClosed()) {
                const key = screen.route.key
                Qt.callLater(() => AppRouter.dropCovered(key)) // not from inside this screen's handler
            }
        }
    }
    // The layout goes first: its bindings must not outlive the controller.
    Component.onDestruction: layout.active = false
    Keys.onPressed: (event) => { event.accepted = viewer.handleKey(event.key, event.modifiers) }
    // The page the user reached (a thumbnail, "Next page", the keys) is told
    // once it settles, not on every frame of the scroll that brings it.
    Announcement {
        objectName: "viewerPageTold"
        text: viewer.pageCount > 0 ? L10n.viewerPageOf(viewer.currentPage, viewer.pageCount) : ""
        afterTyping: true
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.background
    }

    // The desktop frame from 900 logical pixels, the phone layout below.
    Loader {
        id: layout
        anchors.fill: parent
        sourceComponent: viewer.wide ? desktopLayout : narrowLayout
        // Out of the focus chain while the File menu covers it, and out of
        // a screen reader's reach.
        enabled: !viewer.fileMenuOpen
        property bool readerHidden: viewer.fileMenuOpen
        Accessible.role: Accessible.Pane
    }
    Component {
        id: desktopLayout
        DesktopViewer { viewer: screen.controller }
    }
    Component {
        id: narrowLayout
        NarrowViewer { viewer: screen.controller }
    }

    PdfViewer {
        id: pdf
        objectName: "viewerDocument"
        // Held by the screen: a layout switch moves the pages, never reloads them.
        parent: layout.item ? layout.item.pagesArea : screen
        anchors.fill: parent
        controller: viewer.pdfController
        identity: viewer.reloadKey
        path: viewer.sourcePath
        bytesFrom: viewer
        bytesProperty: "sourceBytes"
        sourceName: viewer.displayName
        view.margin: viewer.pageMargin
        view.backgroundColor: AppTheme.colors.surfaceAlt
        view.customLayout: viewer.customLayout
        view.panEnabled: true
        view.drawAnnotations: true
        view.shadowEnabled: !viewer.lowEnd
        view.cacheBytes: viewer.pageCacheBytes
        view.preRenderHorizontal: viewer.lowEnd ? 0.4 : 1.0
        view.preRenderVertical: viewer.lowEnd ? 0.4 : 1.0
        pageOverlay: viewer.form ? formOverlay : null
        errorBanner: Component {
            ViewerErrorBanner { onRetry: viewer.retry() }
        }
    }

    Component {
        id: formOverlay
        FormOverlay { session: viewer.form }
    }

    Connections {
        target: pdf.view
        function onViewerReady() { viewer.onViewerReady() }
        function onOpenFailed() { viewer.onOpenFailed() }
        function onPageChanged(page) { viewer.onPageChanged(page) }
    }

    ViewerFileDialogs {
        anchors.fill: parent
    }

    // The control that had the keyboard before the File menu opened: the
    // menu gives it back on closing. Changes while the menu is open (the
    // viewer below turns disabled) or going (its loader keeps the focus a
    // moment) are not the user's.
    property Item focusBeforeMenu: null
    Connections {
        target: screen.Window
        function onActiveFocusItemChanged() {
            const item = screen.Window.activeFocusItem
            if (!viewer.fileMenuOpen && item && item !== menuLoader)
                screen.focusBeforeMenu = item
        }
    }
    function refocusAfterMenu() {
        const item = focusBeforeMenu
        if (item && item.visible && item.enabled)
            item.forceActiveFocus(Qt.OtherFocusReason)
        else
            screen.forceActiveFocus()
    }

    // The File menu covers the whole screen while it is open; each opening
    // starts afresh. It holds the keyboard meanwhile, and gives it back on
    // closing to the control that opened it, or to the screen, as the item
    // that had it goes with the menu.
    Loader {
        id: menuLoader
        objectName: "fileMenuLoader"
        anchors.fill: parent
        z: 10
        active: viewer.fileMenuOpen
        onLoaded: item.takeFocus()
        // Once the viewer below is enabled again.
        onActiveChanged: if (!active) Qt.callLater(screen.refocusAfterMenu)
        sourceComponent: FileMenuOverlay {
            actions: viewer
            info: viewer.documentInfo
            onClose: viewer.fileMenuOpen = false
        }
    }
}
