import QtQuick
import QtQuick.Layouts
import Zuvo

// "/extract-text": the document's text saved as a .txt file.
Item {
    id: screen
    objectName: "extractTextScreen"
    property var route

    ExtractTextState { id: extract; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: extract
        options: OptionCard {
            title: L10n.extractTextHowItWorks
            Text {
                Layout.fillWidth: true
                text: L10n.extractTextHowItWorksText
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
}
