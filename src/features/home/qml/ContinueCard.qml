import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The newest recent file, one tap from the viewer.
ItemDelegate {
    id: card
    focusPolicy: Qt.StrongFocus // reached by Tab like every control
    property var row
    padding: 14
    Accessible.role: Accessible.Button
    Accessible.name: L10n.homeContinue + ": " + row.name
    onClicked: OpenActions.openPdfPath(card, row.path)
    background: Rectangle {
        radius: 16
        color: card.down || card.hovered ? Qt.tint(AppTheme.colors.surface, Qt.alpha(AppTheme.colors.primary, 0.04))
                                         : AppTheme.colors.surface
        border.color: AppTheme.colors.border
    }
    contentItem: RowLayout {
        spacing: 14
        PdfThumb { path: card.row.path; width: 64; height: 84 }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                text: L10n.homeContinue
                color: AppTheme.colors.accent
                font.pixelSize: AppTheme.bodySmallSize
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                text: card.row.name
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.ignored: true
            }
            Text {
                text: card.row.meta
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                Accessible.ignored: true
            }
        }
        Icon { icon: "arrow_forward"; size: 22; color: AppTheme.colors.textMuted }
    }
}
