import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// A one-line field for a page list ("1-3, 5, 8-") with its hint and, under
// it, the error the tool's state gives. The text lives in the state: the
// field shows `text` and hands every edit to `onEdit`.
ColumnLayout {
    id: pageList
    property string text
    property string hint
    property string error
    property var onEdit: null // called with the new text

    spacing: 6

    TextField {
        id: field
        objectName: "pageListInput"
        Layout.fillWidth: true
        text: pageList.text
        placeholderText: pageList.hint
        color: AppTheme.colors.text
        placeholderTextColor: AppTheme.colors.textFaint
        selectionColor: Qt.alpha(AppTheme.colors.primary, 0.3)
        selectedTextColor: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        selectByMouse: true
        leftPadding: 14
        rightPadding: 14
        topPadding: 11
        bottomPadding: 11
        inputMethodHints: Qt.ImhNoPredictiveText
        Accessible.name: pageList.hint
        onTextEdited: if (typeof pageList.onEdit === "function") pageList.onEdit(text)
        background: Rectangle {
            implicitHeight: 44
            radius: 12
            color: AppTheme.colors.surface
            border.width: field.activeFocus || pageList.error !== "" ? 1.5 : 1
            border.color: pageList.error !== "" ? AppTheme.colors.error
                        : field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
        }
    }
    MessageText {
        objectName: "pageListError"
        Layout.fillWidth: true
        visible: pageList.error !== ""
        text: pageList.error
        afterTyping: true
        color: AppTheme.colors.error
        font.pixelSize: AppTheme.bodySmallSize
        wrapMode: Text.Wrap
    }
}
