import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The modal what's-new card; only "Got it" closes it.
Rectangle {
    id: overlay
    objectName: "whatsNewOverlay"
    color: Qt.rgba(0, 0, 0, 0x99 / 255)

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: function(w) { w.accepted = true } }

    FadeSlideIn {
        offset: 24
        anchors.centerIn: parent
        width: card.width
        height: card.height
        Rectangle {
            id: card
            objectName: "whatsNewCard"
            width: Math.min(460, overlay.width - 40)
            height: Math.min(overlay.height * 0.82, overlay.height - 40, column.implicitHeight)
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
                        text: L10n.whatsNewTitle
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.titleLargeSize
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Text {
                        Layout.topMargin: 4
                        Layout.alignment: Qt.AlignHCenter
                        text: L10n.settingsVersion(WhatsNew.version)
                        color: AppTheme.colors.textMuted
                        font.pixelSize: AppTheme.bodySmallSize
                    }
                }
                ListView {
                    id: rows
                    objectName: "whatsNewRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: contentHeight
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.topMargin: 8
                    Layout.bottomMargin: 8
                    implicitHeight: contentHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: WhatsNew.items
                    ScrollBar.vertical: ScrollBar {}
                    delegate: RowLayout {
                        required property var modelData
                        width: rows.width
                        spacing: 14
                        height: implicitHeight + 16
                        ToolIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 8
                            icon: modelData.icon
                            color: AppTheme.colors.primary
                            size: 40
                            noArt: true
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 8
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: modelData.title
                                color: AppTheme.colors.text
                                font.pixelSize: AppTheme.titleMediumSize
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: modelData.body
                                color: AppTheme.colors.textMuted
                                font.pixelSize: AppTheme.bodySmallSize
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.border }
                PrimaryButton {
                    objectName: "whatsNewGotIt"
                    Layout.fillWidth: true
                    Layout.leftMargin: 32
                    Layout.rightMargin: 32
                    Layout.topMargin: 18
                    Layout.bottomMargin: 26
                    label: L10n.whatsNewGotIt
                    callback: function() { WhatsNew.dismiss() }
                }
            }
        }
    }
}
