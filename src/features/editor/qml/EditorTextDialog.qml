import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// Add text and Sticky note: one multi-line field, Cancel and Done. Done
// answers the field's text; Cancel, Escape or a click outside answer nothing.
ZDialog {
    id: dialog
    objectName: "editorTextDialog"
    property string hint
    property int minLines: 1
    property int maxLines: 4
    property bool done: false
    signal answered(string text)
    signal cancelled()

    function ask(title, hint, minLines, maxLines) {
        dialog.heading = title
        dialog.hint = hint
        dialog.minLines = minLines
        dialog.maxLines = maxLines
        field.text = ""
        done = false
        open()
    }

    message: hint
    initialFocus: field
    width: Math.min(480, (parent ? parent.width / scale : 480) - 40)
    padding: 24
    topPadding: 16
    onClosed: done ? answered(field.text) : cancelled()

    header: Text {
        text: dialog.heading
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.titleLargeSize
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 0
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    contentItem: ScrollView {
        id: scroller
        readonly property real lineHeight: field.font.pixelSize * 1.4
        implicitHeight: Math.min(Math.max(field.implicitHeight, dialog.minLines * lineHeight + 24),
                                 dialog.maxLines * lineHeight + 24)
        ZTextArea {
            id: field
            objectName: "editorDialogField"
            placeholderText: dialog.hint
            padding: 12
            Accessible.name: dialog.hint
        }
    }
    footer: RowLayout {
        spacing: 8
        Item { Layout.fillWidth: true }
        ZButton {
            objectName: "editorTextCancel"
            variant: "text"
            text: L10n.cancel
            Layout.bottomMargin: 16
            onClicked: { dialog.done = false; dialog.close() }
        }
        ZButton {
            objectName: "editorTextDone"
            text: L10n.dialogDone
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: { dialog.done = true; dialog.close() }
        }
    }
}
