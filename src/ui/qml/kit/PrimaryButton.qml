import QtQuick
import QtQuick.Controls
import Zuvo

// The filled button of a screen's main action, 52 high. Without an action
// (`callback`) it is disabled. While its work runs (`busy`) it shows a
// spinner in place of the icon, looks disabled and reads busy, but stays
// enabled and ignores presses: the keys stay on it rather than moving on to
// Cancel or Back, where a second Enter would throw the work away.
Button {
    id: control
    property string label
    property var callback: null
    property string iconName
    property bool busy: false
    readonly property bool acts: enabled && !busy
    // White on the pale fill reads as enabled, most of all in the dark
    // theme: a disabled label takes the toolkit's faded text colour.
    readonly property color labelColor: acts ? "white" : Qt.alpha(AppTheme.colors.text, 0.38)

    enabled: busy || typeof callback === "function"
    implicitHeight: 52
    height: 52
    leftPadding: 20
    rightPadding: 20
    Accessible.name: label
    onClicked: if (!busy && typeof callback === "function") callback()

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 10
            BusyIndicator {
                id: spinner
                objectName: "primaryButtonSpinner"
                visible: control.busy
                running: control.busy
                width: 18; height: 18
                padding: 0
                anchors.verticalCenter: parent.verticalCenter
                // Turned in eighths by a timer, not by a running animation:
                // an animation redraws the whole window every frame (60 a
                // second, on the CPU under a software renderer) for as long
                // as the work lasts; eight steps a second look the same.
                contentItem: Rectangle {
                    id: ring
                    radius: 9
                    color: "transparent"
                    border.width: 2
                    border.color: "white"
                    Rectangle { width: 6; height: 6; radius: 3; color: AppTheme.colors.primary; x: 12 }
                    Timer {
                        interval: 125
                        repeat: true
                        running: spinner.visible
                        onTriggered: ring.rotation = (ring.rotation + 45) % 360
                    }
                }
            }
            Icon {
                visible: !control.busy && control.iconName !== ""
                icon: control.iconName
                size: 20
                color: control.labelColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "primaryButtonLabel"
                text: control.label
                color: control.labelColor
                font.pixelSize: 16
                font.weight: Font.Medium
                elide: Text.ElideRight
                width: Math.min(implicitWidth, control.availableWidth - 40)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        objectName: "primaryButtonFill"
        radius: 12
        color: !control.acts ? Qt.alpha(AppTheme.colors.primary, 0.4)
             : control.down ? AppTheme.colors.primaryPressed
             : control.hovered ? AppTheme.colors.primaryHover : AppTheme.colors.primary
        border.width: control.visualFocus ? 2 : 0
        border.color: AppTheme.colors.info
    }
}
