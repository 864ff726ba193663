import QtQuick
import Zuvo

// A loading placeholder pulsing between two theme colours; still, halfway,
// when motion is reduced.
Rectangle {
    id: skeleton
    property real phase: UiMetrics.reduceMotion ? 0.5 : pulse.value
    color: Qt.rgba(AppTheme.colors.surfaceVariant.r + (AppTheme.colors.border.r - AppTheme.colors.surfaceVariant.r) * phase,
                   AppTheme.colors.surfaceVariant.g + (AppTheme.colors.border.g - AppTheme.colors.surfaceVariant.g) * phase,
                   AppTheme.colors.surfaceVariant.b + (AppTheme.colors.border.b - AppTheme.colors.surfaceVariant.b) * phase, 1)
    QtObject {
        id: pulse
        property real value: 0
    }
    SequentialAnimation {
        running: !UiMetrics.reduceMotion && skeleton.visible
        loops: Animation.Infinite
        NumberAnimation { target: pulse; property: "value"; from: 0; to: 1; duration: 1100 }
        NumberAnimation { target: pulse; property: "value"; from: 1; to: 0; duration: 1100 }
    }
}
