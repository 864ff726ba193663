import QtQuick
import QtQuick.Layouts
import Zuvo

// "/grayscale": every page in greys, previewed on page 1.
Item {
    id: screen
    objectName: "grayscalePdfScreen"
    property var route

    GrayscalePdfState { id: grayscale; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: grayscale
        preview: StampPreviewView { preview: grayscale.preview }
        options: OptionCard {
            title: L10n.grayscaleHowItWorks
            Text {
                Layout.fillWidth: true
                text: L10n.grayscaleHowItWorksText
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
}
