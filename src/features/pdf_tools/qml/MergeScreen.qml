import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/merge": the list of PDFs to join, reordered by dragging a row's handle.
Item {
    id: screen
    objectName: "mergeScreen"
    property var route

    MergeController { id: merge; objectName: "toolState"; view: screen }
    // Files a pick adds take the focus (see the list below).
    property bool landOnAdded: false
    function pick() {
        landOnAdded = true
        merge.pick()
    }

    DedicatedToolScreen {
        anchors.fill: parent
        controller: merge
        titleA: L10n.mergeTitleA
        titleB: L10n.mergeTitleB
        // The keys that move a row, beside the drag.
        subtitle: L10n.mergeSubtitle + " " + L10n.mergeMoveKeys
        actionLabel: merge.actionLabel
        actionDetail: merge.hint
        actionIcon: "call_merge"
        headerTrailing: ZButton {
            objectName: "mergeAddPdf"
            enabled: !merge.busy
            variant: "outlined"
            iconName: "add"
            text: L10n.mergeAddPdf
            onClicked: screen.pick()
        }
        inputCard: Rectangle {
            id: card
            objectName: "mergeList"
            implicitHeight: merge.count === 0 ? upload.implicitHeight : rows.implicitHeight + 16
            radius: 16
            color: merge.count === 0 ? "transparent" : AppTheme.colors.surface
            border.width: merge.dragging ? 2 : (merge.count === 0 ? 0 : 1)
            border.color: merge.dragging ? AppTheme.colors.primary : AppTheme.colors.border

            UploadPrompt {
                id: upload
                visible: merge.count === 0
                anchors.fill: parent
                title: L10n.mergeDropPrompt
                subtitle: L10n.toolNoPdfChosen
                buttonLabel: L10n.mergeChooseFiles
                accentColor: "#7A55E0"
                onPick: function() { screen.pick() }
                busy: merge.busy
            }
            Column {
                id: rows
                y: 8
                width: parent.width
                Repeater {
                    id: rowRepeater
                    model: merge.entries
                    // A removed row's keys go to its neighbour (KeyboardFocus),
                    // and to the pick button that takes an emptied list's place.
                    property Item landing: upload.button
                    delegate: MergeRow { controller: merge }
                }
            }
            // Files a pick adds take the focus, the first of them, which a
            // reader reads with its place (the prompt's button the focus was
            // on is gone once there are files). Marked at the pick: while the
            // file dialog is up the window has no focus item.
            property int knownCount: 0
            Component.onCompleted: knownCount = merge.count
            readonly property int count: merge.count
            onCountChanged: {
                const first = knownCount
                knownCount = count
                if (count <= first || !screen.landOnAdded)
                    return
                screen.landOnAdded = false
                Qt.callLater(function() { UiKit.landFocus(rowRepeater.itemAt(first)) })
            }
        }
    }

    // A row moved from the keyboard says where it is now.
    Announcement { id: moveTold; objectName: "mergeMoveAnnouncement" }

    // One entry: handle, position, badge, name and pages, remove. Dragging
    // the handle moves the row with the pointer and reports one finished move.
    component MergeRow: Item {
        id: row
        required property int index
        required property string name
        required property string detail
        required property int position
        required property string rowKey
        property MergeController controller
        readonly property real pitch: Math.max(1, height)
        property real shift: 0

        objectName: "mergeRow" + index
        width: parent ? parent.width : 0
        implicitHeight: 64
        z: handle.pressed ? 2 : 1

        // From the keyboard the focused row moves with Ctrl (or Alt) and the
        // arrows; its name carries its place, so the move is read out.
        activeFocusOnTab: true
        Accessible.role: Accessible.ListItem
        Accessible.name: L10n.viewerMatchOf(row.position, row.controller.count) + ". " + row.name + ". " + row.detail
        Keys.onPressed: function(event) {
            const step = event.key === Qt.Key_Up ? -1 : event.key === Qt.Key_Down ? 1 : 0
            if (step === 0 || !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier)) || row.controller.busy)
                return
            event.accepted = true
            const to = row.index + step
            if (to < 0 || to >= row.controller.count)
                return
            row.controller.move(row.index, to)
            moveTold.text = L10n.listRowMoved(row.name, to + 1, row.controller.count)
        }

        // Where the dragged row would land, counted without it.
        function target() {
            return Math.max(0, Math.min(row.controller.count - 1, index + Math.round(shift / pitch)))
        }

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            transform: Translate { y: row.shift }
            radius: 12
            color: handle.pressed ? AppTheme.colors.surfaceVariant : "transparent"
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                spacing: 10
                Item {
                    Layout.preferredWidth: 32
                    Layout.fillHeight: true
                    Icon {
                        anchors.centerIn: parent
                        icon: "drag_indicator"
                        size: 22
                        color: AppTheme.colors.textMuted
                        opacity: row.controller.busy ? 0.4 : 1
                    }
                    MouseArea {
                        id: handle
                        objectName: "mergeRowHandle"
                        anchors.fill: parent
                        enabled: !row.controller.busy
                        cursorShape: Qt.OpenHandCursor
                        preventStealing: true
                        property real startY: 0
                        onPressed: function(mouse) { startY = mapToItem(row.parent, 0, mouse.y).y; row.shift = 0 }
                        onPositionChanged: function(mouse) { row.shift = mapToItem(row.parent, 0, mouse.y).y - startY }
                        onReleased: {
                            const to = row.target()
                            row.shift = 0
                            if (to !== row.index)
                                row.controller.move(row.index, to)
                        }
                        onCanceled: row.shift = 0
                    }
                }
                Rectangle {
                    width: 28; height: 28; radius: 14
                    color: AppTheme.colors.primary
                    Text {
                        anchors.centerIn: parent
                        text: row.position
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: "white"
                        font.pixelSize: AppTheme.bodySmallSize
                        font.weight: Font.Bold
                    }
                }
                PdfBadge { size: 38 }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        Layout.fillWidth: true
                        text: row.name
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.bodySize
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        Layout.fillWidth: true
                        text: row.detail
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.colors.textMuted
                        font.pixelSize: AppTheme.bodySmallSize
                        elide: Text.ElideRight
                    }
                }
                ToolButton {
                    objectName: "mergeRowRemove"
                    KeyboardFocus.discards: true
                    enabled: !row.controller.busy
                    contentItem: Icon { icon: "delete"; size: 22; color: AppTheme.colors.error; opacity: parent.enabled ? 1 : 0.4 }
                    Accessible.name: L10n.mergeRemove + ": " + row.name
                    ZToolTip { visible: parent.hovered; text: L10n.mergeRemove }
                    onClicked: row.controller.remove(row.index)
                }
            }
        }
    }
}
