import QtQuick
import QtQuick.Controls
import Zuvo

// "/edit": the page editor. State, gestures and undo live in EditorController;
// EditorCanvas paints the page and its marks. This view sizes the page box,
// scrolls it when zoomed and forwards pointer, wheel and pinch input.
FocusScope {
    id: screen
    objectName: "editorScreen"
    property var route
    property alias controller: editor

    EditorController {
        id: editor
        devicePixelRatio: Screen.devicePixelRatio
    }

    Component.onCompleted: {
        editor.args = screen.route.argument
        screen.forceActiveFocus()
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace) {
            editor.deleteSelected(true)
            event.accepted = true
        }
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
            Accessible.name: L10n.back
            ZToolTip { visible: parent.hovered; text: L10n.back }
            onClicked: editor.back()
        }
        Text {
            objectName: "editorTitle"
            anchors { left: back.right; leftMargin: 8; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
            text: editor.displayName
            elide: Text.ElideMiddle
            color: AppTheme.colors.text
            font.pixelSize: 18
            font.weight: Font.Medium
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: AppTheme.colors.border
        }
    }

    // The canvas area: the page box fitted into it, zoomed and scrolled.
    Item {
        id: area
        objectName: "editorCanvasArea"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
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
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
            }
        }
        Text {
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
}
