import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "Leave without saving?": true leaves, false (Cancel or a dismissal) stays.
ZDialog {
    id: dialog
    objectName: "editorLeaveDialog"
    property bool reply: false
    signal answered(bool leave)

    function ask() {
        reply = false
        open()
    }

    heading: L10n.editorLeaveTitle
    message: L10n.editorLeaveText
    initialFocus: cancel
    width: 440
    padding: 24
    onClosed: answered(reply)

    header: Text {
        text: dialog.heading
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.titleLargeSize
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 0
    }
    contentItem: Text {
        text: dialog.message
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySize
        wrapMode: Text.Wrap
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        ZButton {
            id: cancel
            objectName: "editorLeaveCancel"
            variant: "text"
            text: L10n.cancel
            Layout.bottomMargin: 16
            onClicked: { dialog.reply = false; dialog.close() }
        }
        ZButton {
            id: confirm
            objectName: "editorLeaveConfirm"
            text: L10n.editorLeave
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: { dialog.reply = true; dialog.close() }
            background: Rectangle {
                implicitHeight: 44
                radius: 12
                color: confirm.down ? Qt.darker(AppTheme.colors.error, 1.15) : AppTheme.colors.error
            }
        }
    }
}
