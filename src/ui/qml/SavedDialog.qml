import QtQuick
import QtQuick.Controls
import Zuvo

// The success dialog after a save: opens when the controller asks, forwards
// its buttons. It asks nothing, so a click outside closes it and goes on to
// what it was aimed at (the next tool in the sidebar), as a desktop user's
// next step; a modal dialog would swallow that click.
ZDialog {
    id: dialog
    objectName: "savedDialog"
    width: Math.min(380, (parent ? parent.width / scale : 380) - 32)
    padding: 24
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    modal: false
    dim: true // lightly: the page under it stays live
    heading: L10n.done
    message: SavedDialogController.message
    // Never "Start a new one": a stray Enter after the work would empty the screen.
    initialFocus: keepEditing
    background: Rectangle {
        color: AppTheme.colors.surface
        radius: 24
    }

    // The badge's pop: grows from nothing along an elastic curve, its
    // overshoot held below 1.3.
    property real pop: 1

    Connections {
        target: SavedDialogController
        function onOpenRequested() {
            dialog.pop = UiMetrics.reduceMotion ? 1 : 0
            dialog.open()
            if (!UiMetrics.reduceMotion)
                popAnimation.restart()
        }
    }
    NumberAnimation {
        id: popAnimation
        target: dialog
        property: "pop"
        from: 0
        to: 1
        duration: 650
        easing.type: Easing.OutElastic
    }

    contentItem: Column {
        spacing: 12

        Rectangle {
            objectName: "savedBadge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            radius: 42
            color: Qt.rgba(AppTheme.colors.success.r, AppTheme.colors.success.g, AppTheme.colors.success.b, 0.14)
            scale: Math.max(0, Math.min(1.3, dialog.pop))

            Rectangle {
                anchors.centerIn: parent
                width: 56
                height: 56
                radius: 28
                color: AppTheme.colors.success

                Text {
                    anchors.centerIn: parent
                    text: "check"
                    font.family: "Material Icons"
                    font.pixelSize: 36
                    color: "white"
                }
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.heading
            font.bold: true
            font.pixelSize: AppTheme.titleLargeSize
            color: AppTheme.colors.text
        }
        Text {
            objectName: "savedMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.message
            font.pixelSize: AppTheme.bodySize
            color: AppTheme.colors.textMuted
            bottomPadding: 8
        }
        Button {
            id: startNew
            objectName: "startNewOneButton"
            KeyboardFocus.discards: true
            width: parent.width
            visible: SavedDialogController.offerStartAgain
            text: L10n.startNewOne
            onClicked: {
                dialog.close()
                SavedDialogController.startAgain()
            }
            contentItem: Text {
                text: parent.text
                color: "white"
                font.pixelSize: AppTheme.bodySize
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 44
                radius: 12
                color: parent.down ? AppTheme.colors.primaryPressed
                                   : parent.hovered ? AppTheme.colors.primaryHover : AppTheme.colors.primary
            }
        }
        Button {
            id: keepEditing
            objectName: "keepEditingButton"
            width: parent.width
            text: L10n.keepEditing
            onClicked: dialog.close()
            contentItem: Text {
                text: parent.text
                color: AppTheme.colors.primary
                font.pixelSize: AppTheme.bodySize
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 44
                radius: 12
                color: parent.hovered ? AppTheme.colors.primarySoft : "transparent"
                border.color: AppTheme.colors.primary
                border.width: 1
            }
        }
    }
}
