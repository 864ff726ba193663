import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The image converter's door: formats and a pick area that leads to it.
ColumnLayout {
    id: section
    property bool wide: true
    spacing: 12

    SectionHeader {
        Layout.fillWidth: true
        title: L10n.homeConvertImages
        trailing: NewChip { label: L10n.newLabel }
    }
    Rectangle {
        objectName: "homeImagesCard"
        TourAnchor.target: TourTargets.images
        Layout.fillWidth: true
        implicitHeight: Math.max(section.wide ? 440 : 0, body.implicitHeight + 40)
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        radius: 16
        ColumnLayout {
            id: body
            x: 20
            y: 20
            width: parent.width - 40
            height: Math.max(implicitHeight, parent.height - 40)
            spacing: 14
            Text {
                Layout.fillWidth: true
                text: L10n.homeConvertImagesText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ["JPG", "PNG", "BMP", "GIF", "TIFF"]
                    delegate: Rectangle {
                        required property string modelData
                        implicitWidth: chipText.implicitWidth + 20
                        implicitHeight: chipText.implicitHeight + 10
                        radius: 8
                        color: AppTheme.colors.primarySoft
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: parent.modelData
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.accent
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                }
            }
            AbstractButton {
                id: pick
                objectName: "homeImagePick"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: section.wide ? 200 : 140
                Accessible.name: L10n.homeConvertImagesPick
                onClicked: AppRouter.push("/convert")
                background: Rectangle {
                    radius: 14
                    color: pick.hovered ? Qt.alpha(AppTheme.colors.primary, 0.04) : "transparent"
                    border.width: 2
                    border.color: AppTheme.colors.border
                }
                contentItem: Column {
                    spacing: 10
                    topPadding: (pick.height - implicitHeight) / 2
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        icon: "cloud_upload"
                        size: 44
                        color: AppTheme.colors.accent
                    }
                    Text {
                        width: parent.width
                        text: L10n.homeConvertImagesPick
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.colors.textMuted
                        font.pixelSize: AppTheme.bodySmallSize
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
