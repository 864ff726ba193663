import QtQuick
import QtQuick.Layouts
import Zuvo

// The body of the settings card "Error reports": what a report holds and
// when reports are sent.
ColumnLayout {
    objectName: "errorReportSettings"
    spacing: 12

    Text {
        Layout.fillWidth: true
        text: L10n.errorReportSettingsText
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySmallSize
        wrapMode: Text.Wrap
    }
    Segmented {
        objectName: "errorReportModeChoice"
        label: L10n.settingsErrorReportsTitle
        Layout.fillWidth: true
        value: ErrorReports.mode
        options: [{ value: "ask", label: L10n.errorReportModeAsk }, { value: "auto", label: L10n.errorReportModeAuto },
                  { value: "never", label: L10n.errorReportModeNever }]
        onChosen: value => ErrorReports.setMode(value)
    }
}
