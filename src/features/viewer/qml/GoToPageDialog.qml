import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "Go to page": answers the typed text, which the controller reads as a
// page number; Cancel answers nothing.
ZDialog {
    id: dialog
    objectName: "goToPageDialog"
    property var reply: null
    signal answered(var answer)

    function ask(text, hint) {
        reply = null
        field.text = text
        field.placeholderText = hint
        open()
    }

    heading: L10n.goToPageTitle
    message: field.placeholderText // the pages there are, "1 – 3"
    initialFocus: field
    width: 360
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
    contentItem: TextField {
        id: field
        objectName: "goToPageField"
        Accessible.name: dialog.heading
        inputMethodHints: Qt.ImhDigitsOnly
        color: AppTheme.colors.text
        placeholderTextColor: AppTheme.colors.textFaint
        font.pixelSize: AppTheme.bodySize
        selectByMouse: true
        onAccepted: { dialog.reply = text; dialog.close() }
        background: Rectangle {
            implicitHeight: 44
            radius: 10
            color: AppTheme.colors.surface
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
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
            objectName: "goToPageGo"
            text: L10n.goToPageGo
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: { dialog.reply = field.text; dialog.close() }
        }
    }
}
