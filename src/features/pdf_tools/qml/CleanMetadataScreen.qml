import QtQuick
import QtQuick.Layouts
import Zuvo

// "/clean-metadata": a new copy holding only the pages.
Item {
    id: screen
    objectName: "cleanMetadataScreen"
    property var route

    CleanMetadataState { id: clean; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: clean
        options: OptionCard {
            title: L10n.cleanMetadataHowItWorks
            Text {
                Layout.fillWidth: true
                text: L10n.cleanMetadataHowItWorksText
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
}
