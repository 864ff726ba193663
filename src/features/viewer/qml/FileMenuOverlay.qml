import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The File menu over the whole viewer: a column of commands on the primary
// colour and a pane for opening a file or for the document's properties.
// Every command closes the menu first, then runs.
Rectangle {
    id: overlay
    objectName: "fileMenuOverlay"
    // FileMenuActions: the viewer's commands by member name.
    required property ViewerController actions
    required property var info
    signal close()

    color: AppTheme.colors.background
    // Typing reaches the filter box and Tab moves between the menu's own
    // controls (the viewer below is disabled meanwhile); Escape closes the
    // menu as Back does, and no other key reaches the viewer.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier)
            overlay.close()
        event.accepted = !(event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                         || (event.modifiers & Qt.ControlModifier)
    }

    component Separator: Rectangle {
        width: parent.width - 32
        x: 16
        height: 1
        color: Qt.rgba(1, 1, 1, 0.18)
    }
    component Gap: Item { width: 1; height: 6 }

    // The keyboard starts on the first command, so a reader names where it
    // is at once, as a menu does (the layer itself has no name to read).
    function takeFocus() { firstCommand.forceActiveFocus(Qt.OtherFocusReason) }

    function has(member) { return overlay.actions.fileActions.indexOf(member) >= 0 }
    function run(member) {
        const actions = overlay.actions // the menu may be gone once closed
        overlay.close()
        actions.requestFileAction(member)
    }

    FileMenuState {
        id: menuState
        recentFiles: AppState.recentFiles
    }

    // Nothing below the menu takes a click or a wheel turn.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Rectangle {
        id: column
        objectName: "fileMenuColumn"
        width: 250
        anchors { top: parent.top; bottom: parent.bottom; left: parent.left }
        color: AppTheme.colors.primary

        Flickable {
            anchors.fill: parent
            contentHeight: commands.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: commands
                width: parent.width
                topPadding: 8
                bottomPadding: 16

                ItemDelegate {
                    focusPolicy: Qt.StrongFocus // reached by Tab like every control
                    objectName: "fileMenuBack"
                    width: parent.width
                    implicitHeight: 56
                    leftPadding: 16
                    Accessible.name: L10n.fileMenuBack
                    background: Rectangle { color: parent.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent" }
                    contentItem: Row {
                        spacing: 12
                        Icon { icon: "arrow_back"; size: 22; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: L10n.fileMenuBack
                            color: "white"
                            font.pixelSize: 16
                            font.weight: Font.ExtraBold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    onClicked: overlay.close()
                }

                FileMenuItem {
                    id: firstCommand
                    objectName: "fileMenuOpen"
                    text: L10n.openPdf; iconName: "folder_open"
                    selected: menuState.pane === FileMenuState.Open
                    onClicked: menuState.pane = FileMenuState.Open
                }
                FileMenuItem { objectName: "fileMenuNew"; text: L10n.fileMenuNew; iconName: "note_add"; onClicked: overlay.run("onNew") }
                Gap {} Separator {} Gap {}
                FileMenuItem { objectName: "fileMenuSaveAs"; text: L10n.viewerSaveAs; iconName: "save"; onClicked: overlay.run("onSaveAs") }
                FileMenuItem { objectName: "fileMenuPrint"; text: L10n.viewerPrint; iconName: "print"; onClicked: overlay.run("onPrint") }
                FileMenuItem { objectName: "fileMenuExport"; text: L10n.fileMenuExport; iconName: "launch"; onClicked: overlay.run("onExport") }
                FileMenuItem { objectName: "fileMenuShare"; text: L10n.fileMenuShare; iconName: "share"; onClicked: overlay.run("onShare") }
                FileMenuItem { objectName: "fileMenuRevert"; text: L10n.fileMenuRevert; iconName: "restore"; onClicked: overlay.run("onRevert") }
                Gap {} Separator {} Gap {}
                FileMenuItem {
                    objectName: "fileMenuProperties"
                    text: L10n.fileMenuProperties; iconName: "info_outline"
                    selected: menuState.pane === FileMenuState.Properties
                    onClicked: menuState.pane = FileMenuState.Properties
                }
                Gap {} Separator {} Gap {}
                FileMenuItem {
                    objectName: "fileMenuRename"
                    text: L10n.renameTitle; iconName: "edit"
                    enabled: overlay.has("onRename")
                    onClicked: overlay.run("onRename")
                }
                FileMenuItem {
                    objectName: "fileMenuMove"
                    text: L10n.fileMenuMove; iconName: "drive_file_move"
                    enabled: overlay.has("onMove")
                    onClicked: overlay.run("onMove")
                }
                FileMenuItem {
                    objectName: "fileMenuDelete"
                    KeyboardFocus.discards: true
                    text: L10n.deleteFileConfirm; iconName: "delete_outline"
                    enabled: overlay.has("onDelete")
                    onClicked: overlay.run("onDelete")
                }
                Gap {} Separator {} Gap {}
                FileMenuItem { objectName: "fileMenuClose"; text: L10n.fileMenuClose; iconName: "close"; onClicked: overlay.run("onCloseDocument") }
                FileMenuItem { objectName: "fileMenuCloseAll"; text: L10n.fileMenuCloseAll; iconName: "clear_all"; onClicked: overlay.run("onCloseAll") }
                Gap {} Separator {} Gap {}
                FileMenuItem { objectName: "fileMenuPreferences"; text: L10n.fileMenuPreferences; iconName: "settings"; onClicked: overlay.run("onPreferences") }
                Gap {} Separator {} Gap {}
                FileMenuItem { objectName: "fileMenuExit"; text: L10n.fileMenuExit; iconName: "exit_to_app"; onClicked: overlay.run("onExit") }
            }
        }
    }

    Item {
        anchors { top: parent.top; bottom: parent.bottom; left: column.right; right: parent.right }

        FileMenuOpenPane {
            anchors.fill: parent
            visible: menuState.pane === FileMenuState.Open
            menuState: menuState
            onBrowse: overlay.run("onOpen")
            onOpenRecent: (path) => {
                const actions = overlay.actions
                overlay.close()
                actions.openRecent(path)
            }
        }
        FileMenuPropertiesPane {
            anchors.fill: parent
            visible: menuState.pane === FileMenuState.Properties
            info: overlay.info
        }
    }
}
