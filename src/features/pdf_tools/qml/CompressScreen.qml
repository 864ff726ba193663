import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/compress": a level, the sizes before and after, and a separate save.
Item {
    id: screen
    objectName: "compressScreen"
    property var route

    CompressController { id: compress; objectName: "toolState"; view: screen }

    DedicatedToolScreen {
        anchors.fill: parent
        controller: compress
        titleA: L10n.compressTitleA
        titleB: L10n.compressTitleB
        subtitle: L10n.compressSubtitle
        accent: "#16845B"
        actionLabel: L10n.compressAction
        actionIcon: "compress"
        content: Column {
            spacing: 20
            OptionCard {
                width: parent.width
                FocusGroup.current: levels.model.findIndex(choice => choice.level === compress.level)
                FocusGroup.selects: true
                Repeater {
                    id: levels
                    model: [
                        { level: CompressController.High, title: L10n.compressLevelHigh, text: L10n.compressLevelHighText },
                        { level: CompressController.Balanced, title: L10n.compressLevelBalanced, text: L10n.compressLevelBalancedText },
                        { level: CompressController.Max, title: L10n.compressLevelMax, text: L10n.compressLevelMaxText }
                    ]
                    delegate: OptionTile {
                        required property var modelData
                        objectName: "compressLevel" + modelData.level
                        chosen: compress.level === modelData.level
                        title: modelData.title
                        description: modelData.text
                        onChoose: function() { if (!compress.busy) compress.level = modelData.level }
                    }
                }
            }
            Rectangle {
                objectName: "compressResult"
                visible: compress.hasResult && !compress.busy
                width: parent.width
                implicitHeight: resultColumn.implicitHeight + 36
                height: visible ? implicitHeight : 0
                radius: 16
                color: AppTheme.colors.surface
                border.color: AppTheme.colors.border
                Announcement {
                    text: compress.hasResult && !compress.busy
                          ? [L10n.compressBefore + " " + compress.beforeText, L10n.compressAfter + " " + compress.afterText,
                             compress.savingText].join(". ") : ""
                }
                ColumnLayout {
                    id: resultColumn
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 12
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        SizeBox {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: L10n.compressBefore
                            value: compress.beforeText
                        }
                        Icon { icon: "arrow_forward"; size: 22; color: AppTheme.colors.textMuted }
                        SizeBox {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            label: L10n.compressAfter
                            value: compress.afterText
                            highlighted: compress.smaller
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            icon: compress.smaller ? "check_circle" : "info"
                            size: 20
                            color: compress.smaller ? AppTheme.colors.success : AppTheme.colors.warning
                        }
                        Text {
                            objectName: "compressSaving"
                            Layout.fillWidth: true
                            text: compress.savingText
                            color: AppTheme.colors.text
                            font.pixelSize: AppTheme.bodySize
                            font.weight: compress.smaller ? Font.Medium : Font.Normal
                            wrapMode: Text.Wrap
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: compress.replacedText !== ""
                        text: compress.replacedText
                        color: AppTheme.colors.textMuted
                        font.pixelSize: AppTheme.bodySmallSize
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
        belowPanel: Column {
            spacing: 8
            ZButton {
                objectName: "compressCancel"
                KeyboardFocus.discards: true
                visible: compress.busy
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "text"
                text: L10n.cancel
                onClicked: compress.cancel()
            }
            ZButton {
                objectName: "compressSave"
                visible: compress.hasResult && compress.smaller && !compress.busy
                width: parent.width
                variant: "outlined"
                iconName: "save"
                text: L10n.compressSave
                onClicked: compress.save()
            }
        }
    }

    // One figure of the result: a small label over a large value.
    component SizeBox: Rectangle {
        id: box
        property string label
        property string value
        property bool highlighted: false
        implicitHeight: boxColumn.implicitHeight + 24
        radius: 12
        color: AppTheme.colors.surfaceVariant
        Column {
            id: boxColumn
            x: 14
            y: 12
            width: parent.width - 28
            spacing: 2
            Text {
                text: box.label
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.labelSmallSize
            }
            Text {
                width: parent.width
                text: box.value
                color: box.highlighted ? AppTheme.colors.success : AppTheme.colors.text
                font.pixelSize: 20
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
    }
}
