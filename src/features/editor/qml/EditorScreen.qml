import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/edit": the page editor. State, gestures, undo and saving live in
// EditorController; EditorCanvas paints the page and its marks. This view lays
// out the header, the tool and settings rows, the canvas, the bottom bar and
// its note, sizes and scrolls the page box and forwards input.
FocusScope {
    id: screen
    objectName: "editorScreen"
    property var route
    property alias controller: editor
    // Where the keyboard lands: the heading, so a reader hears which screen
    // opened; the keys come up to the screen from it.
    readonly property Item landing: title
    readonly property bool wide: UiMetrics.wide

    EditorController {
        id: editor
        devicePixelRatio: Screen.devicePixelRatio
    }

    Component.onCompleted: {
        editor.view = screen
        editor.args = screen.route.argument
    }
    Announcement { text: editor.told; afterTyping: true }
    WorkAnnouncement {
        objectName: "workAnnouncement"
        busy: editor.saving
        startText: editor.saveLabel
    }
    // A focused text field has had the key first.
    Keys.onPressed: (event) => { event.accepted = editor.handleKey(event.key, event.modifiers) }

    Connections {
        target: editor
        function onLeaveConfirmRequested() { leaveDialog.ask() }
        function onPageFocusRequested() { page.forceActiveFocus() }
    }
    EditorLeaveDialog {
        id: leaveDialog
        onAnswered: (leave) => {
            editor.answerLeave(leave)
            if (!leave)
                screen.forceActiveFocus()
        }
    }

    // The placing tools ask through these; every closing answers.
    Connections {
        target: editor.placing
        function onTextRequested() { textDialog.ask(L10n.viewerAddText, L10n.editorTypeText, 1, 4) }
        function onNoteRequested() { textDialog.ask(L10n.editorStickyNote, L10n.editorWriteNote, 2, 5) }
        function onStampRequested() { stampSheet.ask() }
        function onPadRequested() { padDialog.ask() }
    }
    EditorTextDialog {
        id: textDialog
        onAnswered: (text) => { editor.placing.answerText(text); screen.forceActiveFocus() }
        onCancelled: { editor.placing.cancel(); screen.forceActiveFocus() }
    }
    EditorStampSheet {
        id: stampSheet
        stamps: editor.placing.stamps
        onAnswered: (index) => { editor.placing.answerStamp(index); screen.forceActiveFocus() }
        onCancelled: { editor.placing.cancel(); screen.forceActiveFocus() }
    }
    SignaturePadDialog {
        id: padDialog
        onAnswered: (png) => { editor.placing.answerPad(png); screen.forceActiveFocus() }
        onCancelled: { editor.placing.cancel(); screen.forceActiveFocus() }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.surfaceAlt
    }

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 56
        color: AppTheme.colors.surface
        ToolButton {
            id: back
            objectName: "editorBack"
            KeyboardFocus.discards: true
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            implicitWidth: 40
            implicitHeight: 40
            contentItem: Icon { icon: "arrow_back"; size: 24 }
            background: Rectangle {
                radius: 20
                color: parent.down ? AppTheme.colors.border : parent.hovered ? AppTheme.colors.surfaceVariant : "transparent"
                border.width: parent.visualFocus ? 2 : 0
                border.color: AppTheme.colors.info
            }
            Accessible.name: L10n.dialogClose
            ZToolTip { visible: parent.hovered; text: L10n.dialogClose }
            onClicked: editor.leaveIfConfirmed()
            // Escape leaves as the arrow does, asking first when there are unsaved changes.
            Shortcut {
                sequences: [StandardKey.Cancel]
                enabled: back.visible && back.enabled
                onActivated: back.clicked()
            }
        }
        Row {
            anchors { left: back.right; leftMargin: 8; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            spacing: 16
            Text {
                id: title
                objectName: "editorTitle"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.StyledText
                text: UiKit.escapeHtml(editor.titleA) + "<font color=\"" + AppTheme.colors.accent + "\">"
                      + UiKit.escapeHtml(editor.titleB) + "</font>"
                color: AppTheme.colors.text
                font.pixelSize: 20
                font.weight: Font.Bold
                Accessible.role: Accessible.Heading
                Accessible.name: editor.titleA + editor.titleB
            }
            Text {
                objectName: "editorDocumentName"
                visible: screen.wide
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - title.width - parent.spacing)
                text: editor.displayName
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
            }
        }
    }

    // The tool row, and under it the active tool's settings.
    Rectangle {
        id: toolbar
        anchors { left: parent.left; right: parent.right; top: header.bottom }
        height: toolColumn.height
        z: 1 // a text field grown past the band lies over the canvas
        color: AppTheme.colors.surface
        Column {
            id: toolColumn
            width: parent.width
            Rectangle { width: parent.width; height: 1; color: AppTheme.colors.border }
            Flickable {
                objectName: "editorToolRow"
                width: parent.width
                height: 68
                contentWidth: toolRow.width + 16
                interactive: contentWidth > width
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded; height: 6 }
                // One Tab stop, the active tool; the arrows move the focus
                // along the row and Enter or Space chooses.
                Row {
                    id: toolRow
                    x: 8
                    y: 6
                    spacing: 2
                    FocusGroup.current: editor.toolRow.findIndex(entry => entry.name === editor.tool)
                    Repeater {
                        model: editor.toolRow
                        EditorToolButton {
                            required property var modelData
                            objectName: "editorTool_" + modelData.name
                            glyph: modelData.icon
                            label: modelData.label
                            active: editor.tool === modelData.name
                            onClicked: editor.selectTool(modelData.name)
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: editor.showSettingsRow || inspector.visible ? AppTheme.colors.border : "transparent"
            }
            // One band for the options of every tool, Edit text's inspector
            // included, one height for them all: choosing a tool, starting an
            // edit or typing more lines never moves the page under the pointer.
            Item {
                id: optionBand
                objectName: "editorOptionBand"
                width: parent.width
                height: Math.max(52, inspector.restingHeight)

                EditorTextInspector {
                    id: inspector
                    visible: editor.tool === "editText"
                    width: parent.width
                    tool: editor.editText
                    focusBack: screen
                }
                Flickable {
                    visible: !inspector.visible
                    width: parent.width
                    height: 52
                    contentWidth: settingsRow.width + 32
                    interactive: settingsRow.visible && contentWidth > width
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: settingsRow
                        objectName: "editorSettingsRow"
                        visible: editor.showSettingsRow
                        x: 16
                        height: 52
                        spacing: 20

                        Row {
                            objectName: "editorPalette"
                            visible: editor.showPalette
                            FocusGroup.current: editor.palette.findIndex(colour => Qt.colorEqual(editor.color, colour))
                            FocusGroup.selects: true
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Repeater {
                                model: editor.palette
                                AbstractButton {
                                    id: swatch
                                    required property var modelData
                                    required property int index
                                    readonly property bool chosen: Qt.colorEqual(editor.color, modelData)
                                    width: 26
                                    height: 26
                                    focusPolicy: Qt.StrongFocus
                                    readonly property int readerRole: Accessible.RadioButton
                                    Accessible.name: editor.paletteNames[index] || L10n.editorColor
                                    checked: chosen
                                    onClicked: editor.setColor(modelData)
                                    background: Rectangle {
                                        radius: 13
                                        color: swatch.modelData
                                        border.width: swatch.chosen ? 3 : 1
                                        border.color: swatch.chosen || swatch.visualFocus ? AppTheme.colors.info : AppTheme.colors.border
                                    }
                                }
                            }
                        }
                        Row {
                            objectName: "editorThickness"
                            visible: editor.showThickness
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: L10n.editorThickness
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                color: AppTheme.colors.textMuted
                                font.pixelSize: AppTheme.bodySmallSize
                            }
                            // In points on this page, so a reader says a width.
                            Slider {
                                objectName: "editorThicknessSlider"
                                readonly property real pageWidth: editor.pageSizePoints.width
                                anchors.verticalCenter: parent.verticalCenter
                                width: 160
                                from: 0.002 * pageWidth
                                to: 0.014 * pageWidth
                                stepSize: 0.5 // the arrows' step; a reader then says the tenths
                                value: editor.stroke * pageWidth
                                Accessible.name: L10n.editorThickness
                                Accessible.description: editor.strokeText
                                onMoved: editor.setStroke(value / pageWidth)
                            }
                        }
                        ChoiceWrap {
                            objectName: "editorTextSizes"
                            visible: editor.showTextSize
                            anchors.verticalCenter: parent.verticalCenter
                            width: 360
                            options: editor.textSizes
                            selected: editor.textSize
                            onSelect: (value) => editor.setTextSize(value)
                        }
                        ZButton {
                            objectName: "editorUpload"
                            visible: editor.showUpload
                            anchors.verticalCenter: parent.verticalCenter
                            variant: "outlined"
                            iconName: "upload"
                            text: L10n.editorUploadImage
                            onClicked: editor.uploadImage()
                        }
                        Row {
                            objectName: "editorImageWidth"
                            visible: editor.showImageWidth
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                icon: "photo_size_select_large"
                                size: 22
                                color: AppTheme.colors.textMuted
                            }
                            Slider {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 200
                                from: 0.04
                                to: 1
                                value: editor.imageWidth
                                onPressedChanged: pressed ? editor.beginImageResize() : editor.endImageResize()
                                onMoved: editor.resizeSelectedImage(value)
                            }
                        }
                        ZButton {
                            objectName: "editorChangeSignature"
                            visible: editor.showChangeSignature
                            anchors.verticalCenter: parent.verticalCenter
                            variant: "outlined"
                            iconName: "draw"
                            text: L10n.editorChangeSignature
                            onClicked: editor.changeSignature()
                        }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: AppTheme.colors.border }
        }
    }

    // The canvas area: the page box fitted into it, zoomed and scrolled.
    Item {
        id: area
        objectName: "editorCanvasArea"
        anchors { left: parent.left; right: parent.right; top: toolbar.bottom; bottom: bottomBar.top }
        clip: true
        onWidthChanged: editor.areaSize = Qt.size(width, height)
        onHeightChanged: editor.areaSize = Qt.size(width, height)
        Component.onCompleted: editor.areaSize = Qt.size(width, height)

        EditorCanvas {
            id: canvas
            objectName: "editorCanvas"
            anchors.fill: parent
            controller: editor
            accent: AppTheme.colors.info
            boxRect: Qt.rect(pageBox.x - flick.contentX, pageBox.y - flick.contentY,
                             pageBox.width, pageBox.height)
            visible: editor.ready
        }

        Flickable {
            id: flick
            anchors.fill: parent
            visible: editor.ready
            contentWidth: Math.max(width, editor.pageBox.width + 24)
            contentHeight: Math.max(height, editor.pageBox.height + 24)
            boundsBehavior: Flickable.StopAtBounds
            interactive: editor.scrolling
            ScrollBar.vertical: ScrollBar { policy: editor.scrolling ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
            ScrollBar.horizontal: ScrollBar { policy: editor.scrolling ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Item {
                id: pageBox
                objectName: "editorPageBox"
                x: (flick.contentWidth - width) / 2
                y: (flick.contentHeight - height) / 2
                width: editor.pageBox.width
                height: editor.pageBox.height

                // Every pointer on the page box is the editor's, drawn on or not.
                MouseArea {
                    objectName: "editorGestureArea"
                    anchors.fill: parent
                    preventStealing: true
                    hoverEnabled: true
                    cursorShape: editor.cursorShape
                    onPressed: (mouse) => editor.pointerPress(Qt.point(mouse.x, mouse.y))
                    onPositionChanged: (mouse) => { if (pressed) editor.pointerMove(Qt.point(mouse.x, mouse.y)) }
                    onReleased: (mouse) => editor.pointerRelease(Qt.point(mouse.x, mouse.y))
                    onCanceled: editor.pointerCancel()
                }
            }
        }

        // Control or Meta + wheel zooms; a plain wheel goes on to the scroll view.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => { wheel.accepted = editor.wheel(wheel.angleDelta, wheel.pixelDelta, wheel.modifiers) }
        }
        PinchHandler {
            target: null
            onActiveScaleChanged: if (active) editor.pinchUpdate(activeScale)
        }

        // The page for the keyboard: the part of the page box on screen, in
        // the Tab order after the tools, so the focus ring shows what Enter
        // places in the middle of. The keys it leaves go up to the screen.
        Item {
            id: page
            objectName: "editorPage"
            readonly property real boxLeft: pageBox.x - flick.contentX
            readonly property real boxTop: pageBox.y - flick.contentY
            x: Math.max(0, boxLeft)
            y: Math.max(0, boxTop)
            width: Math.max(0, Math.min(area.width, boxLeft + pageBox.width) - x)
            height: Math.max(0, Math.min(area.height, boxTop + pageBox.height) - y)
            visible: editor.ready
            activeFocusOnTab: true
            Accessible.role: Accessible.Canvas
            Accessible.name: editor.pageLabel
            Accessible.description: L10n.editorPageKeys
            Accessible.focusable: true
            Keys.onPressed: (event) => {
                event.accepted = editor.pageKey(event.key, event.modifiers,
                                                page.mapToItem(pageBox, 0, 0, page.width, page.height))
            }
        }

        Column {
            anchors.centerIn: parent
            spacing: 14
            visible: editor.loading
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: editor.loading
            }
            Text {
                objectName: "editorLoadingText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.editorOpening
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
            }
        }
        MessageText {
            objectName: "editorLoadError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 520)
            visible: editor.loadError !== ""
            text: editor.loadError
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
        }
    }

    // Pages, zoom, history and save; under them the note on what saving does.
    Rectangle {
        id: bottomBar
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: bottomColumn.height + 12
        color: AppTheme.colors.surface
        Rectangle { width: parent.width; height: 1; color: AppTheme.colors.border }

        ColumnLayout {
            id: bottomColumn
            x: 12
            y: 6
            width: parent.width - 24
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                RowLayout {
                    spacing: 0
                    EditorBarButton {
                        objectName: "editorPreviousPage"
                        glyph: "chevron_left"
                        label: L10n.viewerPreviousPage
                        enabled: editor.canPreviousPage
                        onClicked: editor.previousPage()
                    }
                    Text {
                        objectName: "editorPageLabel"
                        text: editor.pageLabel
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.bodySmallSize
                    }
                    EditorBarButton {
                        objectName: "editorNextPage"
                        glyph: "chevron_right"
                        label: L10n.viewerNextPage
                        enabled: editor.canNextPage
                        onClicked: editor.nextPage()
                    }
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    spacing: 0
                    EditorBarButton {
                        objectName: "editorZoomOut"
                        glyph: "zoom_out"
                        label: L10n.deskZoomOut
                        enabled: editor.canZoomOut
                        onClicked: editor.zoomOut()
                    }
                    ToolButton {
                        objectName: "editorZoomLabel"
                        implicitHeight: 40
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: editor.zoomLabel
                        contentItem: Text {
                            text: editor.zoomLabel
                            color: AppTheme.colors.text
                            font.pixelSize: AppTheme.bodySmallSize
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Rectangle {
                            radius: 8
                            color: parent.hovered ? AppTheme.colors.surfaceVariant : "transparent"
                        }
                        onClicked: editor.resetZoom()
                    }
                    EditorBarButton {
                        objectName: "editorZoomIn"
                        glyph: "zoom_in"
                        label: L10n.deskZoomIn
                        enabled: editor.canZoomIn
                        onClicked: editor.zoomIn()
                    }
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    spacing: 0
                    EditorBarButton {
                        objectName: "editorUndo"
                        glyph: "undo"
                        label: L10n.editorUndo
                        enabled: editor.canUndo
                        onClicked: editor.undo()
                    }
                    EditorBarButton {
                        objectName: "editorRedo"
                        glyph: "redo"
                        label: L10n.editorRedo
                        enabled: editor.canRedo
                        onClicked: editor.redo()
                    }
                    EditorBarButton {
                        objectName: "editorDelete"
                        KeyboardFocus.discards: true
                        glyph: "delete_outline"
                        label: L10n.editorDelete
                        enabled: editor.canDelete
                        tint: AppTheme.colors.error
                        onClicked: editor.deleteSelected(false)
                    }
                }
                Item { Layout.fillWidth: true; visible: screen.wide }
                Loader {
                    active: screen.wide
                    visible: active
                    sourceComponent: saveButton
                }
            }
            Loader {
                Layout.fillWidth: true
                active: !screen.wide
                visible: active
                sourceComponent: saveButton
            }
            Text {
                objectName: "editorFooterNote"
                Layout.fillWidth: true
                Layout.bottomMargin: 2
                text: editor.footerNote
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                horizontalAlignment: screen.wide ? Text.AlignLeft : Text.AlignHCenter
                wrapMode: Text.Wrap
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.labelSmallSize
            }
        }
    }

    Component {
        id: saveButton
        PrimaryButton {
            objectName: "editorSave"
            implicitWidth: 260 // the label takes what the icon leaves
            implicitHeight: screen.wide ? 52 : 48
            height: implicitHeight
            label: editor.saveLabel
            iconName: "save"
            busy: editor.saving
            callback: editor.saving ? null : () => editor.save()
        }
    }
}
