import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// Above the pages while the document has fields to fill in: what to do and
// the button that saves a filled copy (highlighted while input is unsaved).
Rectangle {
    id: band
    objectName: "formBand"
    required property ViewerController viewer
    readonly property FormSession form: viewer.form
    // Room kept free at the right for a control floating over the band.
    property real trailingInset: 0

    visible: form !== null
    implicitHeight: visible ? Math.max(52, message.implicitHeight + 20) : 0
    color: "#E8F1FC"

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 12 + band.trailingInset
        spacing: 12

        Icon {
            icon: "assignment"
            size: 22
            color: "#1F6FD6"
        }
        Text {
            id: message
            objectName: "formBandText"
            Layout.fillWidth: true
            text: L10n.formBannerText
            color: "#1B2A41"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        Button {
            id: save
            objectName: "formSaveButton"
            text: L10n.formSaveFilledCopy
            enabled: !band.viewer.busy
            leftPadding: 14
            rightPadding: 14
            topPadding: 8
            bottomPadding: 8
            font.pixelSize: 13
            font.weight: Font.Medium
            Accessible.name: text
            onClicked: band.viewer.saveFilledForm()
            contentItem: Text {
                text: save.text
                font: save.font
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 34
                radius: 8
                color: band.form && band.form.dirty ? AppTheme.colors.primary : "#1F6FD6"
                opacity: save.enabled ? (save.down ? 0.85 : 1) : 0.5
            }
        }
    }
}
