import QtQuick
import QtQuick.Layouts
import Zuvo

// "/reverse": the pages last to first.
Item {
    id: screen
    objectName: "reversePagesScreen"
    property var route

    ReversePagesState { id: reverse; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: reverse
        options: OptionCard {
            title: L10n.reverseHowItWorks
            Text {
                Layout.fillWidth: true
                text: reverse.howItWorksText
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
}
