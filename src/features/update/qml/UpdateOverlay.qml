import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The modal update window: the offered version, its notes, the download's
// progress and the buttons. A mandatory update has no Later and nothing else
// closes it.
Rectangle {
    id: overlay
    objectName: "updateOverlay"
    color: Qt.rgba(0, 0, 0, 0x99 / 255)
    visible: Updates.hasInfo

    // Clicks and wheel turns outside the card go nowhere.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: function(w) { w.accepted = true } }

    FadeSlideIn {
        offset: 24
        anchors.centerIn: parent
        width: card.width
        height: card.height
        Rectangle {
            id: card
            objectName: "updateCard"
            width: Math.min(440, overlay.width - 40)
            height: Math.min(overlay.height * 0.82, column.implicitHeight)
            color: AppTheme.colors.surface
            radius: 20
            clip: true

            ColumnLayout {
                id: column
                anchors.fill: parent
                spacing: 0
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.margins: 24
                    Layout.bottomMargin: 8
                    spacing: 0
                    ZuvoLogo { size: 56; Layout.alignment: Qt.AlignHCenter }
                    Text {
                        Layout.topMargin: 12
                        Layout.fillWidth: true
                        text: L10n.updateTitle
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.titleLargeSize
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        objectName: "updateReadyLine"
                        Layout.topMargin: 6
                        Layout.fillWidth: true
                        text: Updates.readyText
                        color: AppTheme.colors.textMuted
                        font.pixelSize: AppTheme.bodySize
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }
                ListView {
                    id: notes
                    objectName: "updateNotes"
                    visible: count > 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: contentHeight
                    Layout.leftMargin: 28
                    Layout.rightMargin: 28
                    Layout.topMargin: 4
                    Layout.bottomMargin: 8
                    implicitHeight: contentHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: Updates.notes
                    spacing: 8
                    ScrollBar.vertical: ScrollBar {}
                    delegate: RowLayout {
                        required property string modelData
                        width: notes.width
                        spacing: 10
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            icon: "check_circle"
                            size: 18
                            color: AppTheme.colors.success
                        }
                        Text {
                            Layout.fillWidth: true
                            text: modelData
                            color: AppTheme.colors.text
                            font.pixelSize: AppTheme.bodySize
                            wrapMode: Text.Wrap
                        }
                    }
                }
                Text {
                    objectName: "updateRequiredLine"
                    visible: Updates.mandatory
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.bottomMargin: 8
                    text: L10n.updateRequired
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySmallSize
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                // The download's progress; a sliding bar until the first bytes.
                Rectangle {
                    id: track
                    objectName: "updateProgress"
                    visible: Updates.phase === "downloading"
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.bottomMargin: 8
                    height: 6
                    radius: 3
                    color: AppTheme.colors.surfaceVariant
                    clip: true
                    readonly property bool indeterminate: Updates.progress === 0
                    Rectangle {
                        visible: !track.indeterminate
                        width: track.width * Updates.progress
                        height: parent.height
                        radius: 3
                        color: AppTheme.colors.primary
                    }
                    Rectangle {
                        id: slider
                        visible: track.indeterminate
                        width: track.width * 0.3
                        height: parent.height
                        radius: 3
                        color: AppTheme.colors.primary
                        NumberAnimation on x {
                            running: track.visible && track.indeterminate && !UiMetrics.reduceMotion
                            from: -slider.width
                            to: track.width
                            duration: 1200
                            loops: Animation.Infinite
                        }
                    }
                }
                Text {
                    objectName: "updateStatusLine"
                    visible: text !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.bottomMargin: 12
                    text: Updates.statusText
                    color: Updates.phase === "failed" ? AppTheme.colors.error : AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.border }
                PrimaryButton {
                    objectName: "updateNowButton"
                    Layout.fillWidth: true
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                    Layout.topMargin: 18
                    Layout.bottomMargin: Updates.mandatory ? 26 : 4
                    label: Updates.phase === "failed" ? L10n.updateTryAgain : L10n.updateNow
                    busy: Updates.busy
                    callback: Updates.busy ? null : function() { Updates.install() }
                }
                ZButton {
                    objectName: "updateLaterButton"
                    visible: !Updates.mandatory
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 14
                    variant: "text"
                    text: L10n.updateLater
                    enabled: !Updates.busy
                    opacity: enabled ? 1 : 0.45
                    onClicked: Updates.later()
                }
            }
        }
    }
}
