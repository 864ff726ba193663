import QtQuick
import QtQuick.Layouts
import Zuvo

// One settings card: a title over its content, entering after `delay`.
FadeSlideIn {
    id: card
    property string title
    default property alias body: inner.data
    Layout.fillWidth: true
    implicitHeight: frame.implicitHeight

    Rectangle {
        id: frame
        width: card.width
        implicitHeight: column.implicitHeight + 36
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        radius: 16
        ColumnLayout {
            id: column
            x: 18; y: 18
            width: parent.width - 36
            spacing: 12
            Text {
                text: card.title
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            ColumnLayout {
                id: inner
                Layout.fillWidth: true
                spacing: 12
            }
        }
    }
}
