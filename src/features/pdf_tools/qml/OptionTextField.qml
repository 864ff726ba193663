import QtQuick
import QtQuick.Controls
import Zuvo

// A one-line text field of a tool's options; every edit is handed on.
TextField {
    id: field
    property var onEdited: null // called with the new text

    color: AppTheme.colors.text
    placeholderTextColor: AppTheme.colors.textMuted
    font.pixelSize: AppTheme.bodySize
    selectByMouse: true
    Accessible.name: placeholderText
    onTextEdited: if (typeof field.onEdited === "function") field.onEdited(text)
    background: Rectangle {
        implicitHeight: 44
        radius: 10
        color: AppTheme.colors.surface
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
    }
}
