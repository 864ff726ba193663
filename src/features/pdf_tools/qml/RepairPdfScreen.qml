import QtQuick
import QtQuick.Layouts
import Zuvo

// "/repair": a fresh copy of every page that can be read.
Item {
    id: screen
    objectName: "repairPdfScreen"
    property var route

    RepairPdfState { id: repair; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: repair
        options: OptionCard {
            title: L10n.repairHowItWorks
            Text {
                Layout.fillWidth: true
                text: L10n.repairHowItWorksText
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
        }
    }
}
