import QtQuick
import QtQuick.Controls
import Zuvo

// The theme's on/off switch: a primary track when on, the surface variant
// when off, a white knob; faded while disabled.
Switch {
    id: toggle
    opacity: enabled ? 1 : 0.5
    indicator: Rectangle {
        implicitWidth: 44
        implicitHeight: 24
        x: toggle.leftPadding
        y: (toggle.height - height) / 2
        radius: 12
        color: toggle.checked ? AppTheme.colors.primary : AppTheme.colors.surfaceVariant
        border.color: toggle.checked ? AppTheme.colors.primary : AppTheme.colors.border
        Rectangle {
            x: toggle.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            radius: 9
            color: "white"
            border.color: AppTheme.colors.border
            Behavior on x { enabled: !UiMetrics.reduceMotion; NumberAnimation { duration: 120 } }
        }
    }
}
