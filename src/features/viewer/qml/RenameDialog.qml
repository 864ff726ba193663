import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "Rename": the new name without its ending, which is always ".pdf".
ZDialog {
    id: dialog
    objectName: "renameDialog"
    property var reply: null
    signal answered(var answer)

    function ask(text) {
        reply = null
        field.text = text
        open()
    }

    heading: L10n.renameTitle
    initialFocus: field
    width: 420
    padding: 24
    onOpened: field.selectAll()
    onClosed: answered(reply)

    header: Text {
        text: dialog.heading
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.titleLargeSize
        font.weight: Font.Bold
        padding: 24
        bottomPadding: 0
    }
    contentItem: RowLayout {
        spacing: 6
        TextField {
            id: field
            objectName: "renameField"
            Accessible.name: dialog.heading
            Layout.fillWidth: true
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
            selectByMouse: true
            onAccepted: { dialog.reply = text.trim(); dialog.close() }
            background: Rectangle {
                implicitHeight: 44
                radius: 10
                color: AppTheme.colors.surface
                border.width: field.activeFocus ? 1.5 : 1
                border.color: field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
            }
        }
        Text {
            text: ".pdf"
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySize
        }
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        ZButton {
            variant: "text"
            text: L10n.cancel
            onClicked: dialog.close()
        }
        ZButton {
            objectName: "renameDone"
            text: L10n.dialogDone
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: { dialog.reply = field.text.trim(); dialog.close() }
        }
    }
}
