import QtQuick
import QtQuick.Controls
import Zuvo

// A one-line search field with a leading search icon. `pill` makes it round
// with a border that turns primary while focused.
TextField {
    id: field
    property bool pill: false
    property color iconColor: AppTheme.colors.textMuted
    leftPadding: 44
    rightPadding: 14
    topPadding: 11
    bottomPadding: 11
    font.pixelSize: AppTheme.bodySize
    color: AppTheme.colors.text
    placeholderTextColor: AppTheme.colors.textFaint
    selectionColor: Qt.alpha(AppTheme.colors.primary, 0.3)
    selectedTextColor: AppTheme.colors.text
    Accessible.name: placeholderText
    background: Rectangle {
        implicitHeight: 44
        radius: field.pill ? height / 2 : 12
        color: AppTheme.colors.surface
        border.width: field.pill && field.activeFocus ? 1.5 : 1
        border.color: field.pill && field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
        Icon {
            icon: "search"
            size: 20
            color: field.iconColor
            anchors.verticalCenter: parent.verticalCenter
            x: 14
        }
    }
}
