import QtQuick
import QtQuick.Layouts
import Zuvo

// "Recommended for you": the privacy card.
ColumnLayout {
    spacing: 12
    SectionHeader { Layout.fillWidth: true; title: L10n.homeRecommended }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 36
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        radius: 16
        RowLayout {
            id: row
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 16
            ToolIcon { icon: "lock_outline:outlined"; color: "#1E9E5A"; size: 48 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    text: L10n.homePrivacyTitle
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.titleMediumSize
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.homePrivacyText
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
