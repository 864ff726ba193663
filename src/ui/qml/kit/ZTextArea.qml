import QtQuick
import QtQuick.Controls
import Zuvo

// A multi-line text box of the theme. Tab and Shift+Tab move on to the next
// or previous control instead of typing a tab, so the keyboard never gets
// stuck inside it. `background: null` leaves it bare (form fields).
TextArea {
    id: area
    property real radius: 10
    placeholderTextColor: AppTheme.colors.textMuted
    color: AppTheme.colors.text
    font.pixelSize: AppTheme.bodySize
    wrapMode: TextEdit.Wrap
    selectByMouse: true
    Keys.onTabPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    Keys.onBacktabPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    background: Rectangle {
        radius: area.radius
        color: AppTheme.colors.surface
        border.width: area.activeFocus ? 1.5 : 1
        border.color: area.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
    }
}
