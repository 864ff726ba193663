import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The card in the bottom-right corner that offers to send the waiting error
// reports. Not modal: the page around it keeps working.
Rectangle {
    id: card
    objectName: "errorReportPrompt"
    // Shown afresh each time the card is made.
    property bool detailsShown: false

    width: Math.min(360, (parent ? parent.width : 400) - 40)
    height: column.implicitHeight + 32
    radius: 16
    color: AppTheme.colors.surface
    border.width: 1
    border.color: AppTheme.colors.border

    // Raised above the page.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, AppTheme.dark ? 0.45 : 0.12)
    }
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(w) { w.accepted = true } }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Icon { icon: "bug_report:outlined"; size: 22; color: AppTheme.colors.error; Layout.alignment: Qt.AlignTop }
            Text {
                Layout.fillWidth: true
                text: L10n.errorReportTitle
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Text {
            Layout.fillWidth: true
            text: L10n.errorReportText
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySmallSize
            wrapMode: Text.Wrap
        }
        Rectangle {
            objectName: "errorReportDetails"
            visible: card.detailsShown && ErrorReports.pending > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(120, details.contentHeight + 16)
            radius: 8
            color: AppTheme.colors.surfaceVariant
            Flickable {
                anchors.fill: parent
                anchors.margins: 8
                contentHeight: details.contentHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                TextEdit {
                    id: details
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: ErrorReports.newest
                    color: AppTheme.colors.text
                    selectionColor: AppTheme.colors.primarySoft
                    selectedTextColor: AppTheme.colors.text
                    font.pixelSize: 11
                    font.family: "monospace"
                }
            }
        }
        ZButton {
            objectName: "errorReportDetailsToggle"
            variant: "text"
            Layout.leftMargin: -12
            topPadding: 6
            bottomPadding: 6
            labelSize: 13
            text: card.detailsShown ? L10n.errorReportHideDetails : L10n.errorReportShowDetails
            onClicked: card.detailsShown = !card.detailsShown
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ZButton {
                objectName: "errorReportSend"
                variant: "filled"
                topPadding: 10
                bottomPadding: 10
                labelSize: 13
                enabled: !ErrorReports.sending
                text: ErrorReports.sending ? L10n.errorReportSending : L10n.errorReportSend
                onClicked: ErrorReports.send()
            }
            ZButton {
                objectName: "errorReportNotNow"
                variant: "outlined"
                topPadding: 10
                bottomPadding: 10
                labelSize: 13
                text: L10n.errorReportNotNow
                onClicked: ErrorReports.decline()
            }
            Item { Layout.fillWidth: true }
        }
        ZButton {
            objectName: "errorReportNeverAsk"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: -12
            variant: "text"
            topPadding: 6
            bottomPadding: 6
            labelSize: 13
            text: L10n.errorReportNeverAsk
            onClicked: ErrorReports.neverAsk()
        }
        MessageText {
            objectName: "errorReportFailed"
            visible: ErrorReports.sentOk === false
            Layout.fillWidth: true
            text: L10n.errorReportFailed
            color: AppTheme.colors.error
            font.pixelSize: AppTheme.bodySmallSize
            wrapMode: Text.Wrap
        }
    }
}
