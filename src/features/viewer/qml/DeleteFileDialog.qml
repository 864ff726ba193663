import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "Delete this file?": yes, no, or nothing when dismissed otherwise.
ZDialog {
    id: dialog
    objectName: "deleteFileDialog"
    property string fileName
    property var reply: null
    signal answered(var answer)

    function ask(name) {
        fileName = name
        reply = null
        open()
    }

    heading: L10n.deleteFileTitle
    message: L10n.deleteFileText(fileName)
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
            objectName: "deleteFileCancel"
            variant: "text"
            text: L10n.cancel
            onClicked: { dialog.reply = false; dialog.close() }
        }
        ZButton {
            id: confirm
            objectName: "deleteFileConfirm"
            KeyboardFocus.discards: true
            text: L10n.deleteFileConfirm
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
