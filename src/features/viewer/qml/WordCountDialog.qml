import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "Word count": one line of counts and "Done".
ZDialog {
    id: dialog
    objectName: "wordCountDialog"
    property string line
    signal answered()

    function ask(text) {
        line = text
        open()
    }

    heading: L10n.wordCountTitle
    message: line
    initialFocus: done
    width: 420
    padding: 24
    onClosed: answered()

    header: Text {
        text: dialog.heading
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.titleLargeSize
        font.weight: Font.Bold
        padding: 24
        bottomPadding: 0
    }
    contentItem: Text {
        objectName: "wordCountLine"
        text: dialog.message
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        wrapMode: Text.Wrap
    }
    footer: RowLayout {
        Item { Layout.fillWidth: true }
        ZButton {
            id: done
            objectName: "wordCountDone"
            text: L10n.dialogDone
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: dialog.close()
        }
    }
}
