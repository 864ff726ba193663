import QtQuick
import QtQuick.Layouts
import Zuvo

// "/flatten": every page becomes a picture of what it shows.
Item {
    id: screen
    objectName: "flattenPdfScreen"
    property var route

    FlattenPdfState { id: flatten; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: flatten
        options: OptionCard {
            title: L10n.flattenHowItWorks
            Text {
                Layout.fillWidth: true
                text: L10n.flattenHowItWorksText
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
}
