import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The wide viewer: top bar, ribbon, side panels around the pages, bottom
// bar; in full screen only the pages and the exit pill. The screen puts its
// document view into `pagesArea`.
Item {
    id: frame
    objectName: "desktopViewer"
    required property ViewerController viewer
    property alias pagesArea: pagesArea
    // The tools panel gets a column of its own only on wide enough windows.
    // It docks once the resize's layout pass is through: shown from inside
    // that pass, it was left without its column until the next resize.
    readonly property bool wideEnough: UiMetrics.width >= 1180
    property bool docked: wideEnough
    onWideEnoughChanged: Qt.callLater(() => frame.docked = frame.wideEnough)
    readonly property bool full: viewer.fullScreen

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // A guarded file action is running.
        Item {
            objectName: "viewerBusyLine"
            Layout.fillWidth: true
            implicitHeight: 3
            visible: frame.viewer.busy && !frame.full
            clip: true
            Rectangle {
                id: runner
                width: parent.width * 0.3
                height: parent.height
                color: AppTheme.colors.primary
                NumberAnimation on x {
                    running: frame.viewer.busy
                    from: -runner.width
                    to: frame.width
                    duration: 1100
                    loops: Animation.Infinite
                }
            }
        }
        DeskTopBar {
            Layout.fillWidth: true
            visible: !frame.full
            viewer: frame.viewer
            docked: frame.docked
        }
        DeskRibbon {
            Layout.fillWidth: true
            visible: !frame.full
            viewer: frame.viewer
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: frame.full ? 0 : 8
            spacing: 8

            DeskLeftPanel {
                Layout.preferredWidth: 200
                Layout.fillHeight: true
                visible: frame.viewer.leftPanelOpen && !frame.full
                viewer: frame.viewer
            }
            Rectangle {
                objectName: "viewerPageFrame"
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: frame.full ? 0 : 12
                color: AppTheme.colors.surfaceAlt
                border.width: frame.full ? 0 : 1
                border.color: AppTheme.colors.border

                FormBand {
                    id: formBand
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: frame.full ? 0 : 1
                    height: implicitHeight
                    radius: frame.full ? 0 : 11
                    viewer: frame.viewer
                    // The exit pill floats over the band's right end in full screen.
                    trailingInset: frame.full ? exitFullScreen.width + exitFullScreen.anchors.rightMargin : 0
                }
                Item {
                    id: pagesArea
                    objectName: "viewerPagesArea"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: formBand.bottom
                    anchors.bottom: parent.bottom
                    anchors.margins: frame.full ? 0 : 1
                    anchors.topMargin: 0
                    clip: true
                }
                // The floating panel's shadow, so it reads as raised above the pages.
                Rectangle {
                    z: 4
                    visible: floating.visible
                    x: floating.x - 6
                    y: 4
                    width: floating.width + 6
                    height: parent.height - 4
                    radius: 14
                    color: Qt.rgba(0, 0, 0, AppTheme.dark ? 0.35 : 0.10)
                }
                DeskToolsPanel {
                    id: floating
                    objectName: "viewerFloatingTools"
                    z: 5
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    width: 300
                    visible: !frame.docked && frame.viewer.toolsOverlayOpen && !frame.full
                    viewer: frame.viewer
                }
            }
            DeskToolsPanel {
                objectName: "viewerDockedTools"
                // No width when hidden, so the pages take the whole row at once.
                Layout.preferredWidth: visible ? 300 : 0
                Layout.fillHeight: true
                visible: frame.docked && frame.viewer.toolsPanelOpen && !frame.full
                viewer: frame.viewer
            }
        }
        DeskBottomBar {
            Layout.fillWidth: true
            visible: !frame.full
            viewer: frame.viewer
        }
    }

    AbstractButton {
        id: exitFullScreen
        objectName: "viewerExitFullScreen"
        visible: frame.full
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 14
        anchors.rightMargin: 24
        z: 10
        padding: 10
        leftPadding: 14
        rightPadding: 16
        Accessible.name: L10n.deskExitFullScreen
        contentItem: Row {
            spacing: 8
            Icon { icon: "fullscreen_exit"; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.deskExitFullScreen
                color: "white"
                font.pixelSize: 14
                font.weight: Font.Medium
            }
        }
        background: Rectangle { radius: height / 2; color: Qt.rgba(0, 0, 0, 0.72) }
        onClicked: frame.viewer.fullScreen = false
    }
}
