import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One image of the list: its check box, thumbnail, name, size and the last
// conversion's result, with Edit, Crop and Remove as three buttons from
// 700 px of window width, else in one menu.
Rectangle {
    id: row
    required property int index
    required property int entryId
    required property string name
    required property string detail
    required property bool selected
    required property string result
    required property string delta
    required property bool larger
    property var converter
    readonly property bool roomy: UiMetrics.width >= 700
    // Where the keyboard lands when the row is new: its check box, named
    // with the file.
    readonly property Item firstControl: check
    objectName: "converterRow_" + index
    implicitHeight: 76
    radius: 12
    color: AppTheme.colors.surfaceAlt

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 10
        spacing: 10
        CheckBox {
            id: check
            objectName: "converterRowCheck"
            checked: row.selected
            enabled: !row.converter.busy
            Accessible.name: row.name
            onToggled: row.converter.setSelected(row.entryId, checked)
        }
        Rectangle {
            Layout.preferredWidth: 76
            Layout.preferredHeight: 54
            radius: 8
            color: AppTheme.colors.surfaceVariant
            clip: true
            ImageThumbnail {
                id: thumb
                anchors.fill: parent
                // From the model, not a role: the bytes stay out of the script engine.
                model: row.converter.images
                modelRow: row.index
                modelRole: "bytes"
                decodeWidth: 220
                fillMode: ImageThumbnail.Crop
            }
            Icon {
                anchors.centerIn: parent
                // A row always has a file: no bytes (an empty file) is no picture either.
                visible: thumb.status === ImageThumbnail.Error || thumb.status === ImageThumbnail.Empty
                icon: "broken_image"
                size: 26
                color: AppTheme.colors.textMuted
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: row.name
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.bodySize
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                text: row.detail
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                elide: Text.ElideRight
            }
            Text {
                objectName: "converterRowResult"
                Layout.fillWidth: true
                visible: row.result !== ""
                textFormat: Text.StyledText
                text: UiKit.escapeHtml(row.result) + "<font color=\"" + (row.larger ? AppTheme.colors.warning : AppTheme.colors.success)
                      + "\">" + UiKit.escapeHtml(row.delta) + "</font>"
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
        Row {
            visible: row.roomy
            spacing: 4
            Repeater {
                id: actions
                // A reader hears each alone: the name says which file it acts on.
                model: [
                    { value: "edit", icon: "edit", label: L10n.converterEdit, named: L10n.converterEditFile(row.name),
                      tint: AppTheme.colors.textMuted },
                    { value: "crop", icon: "crop", label: L10n.converterCrop, named: L10n.converterCropFile(row.name),
                      tint: AppTheme.colors.textMuted },
                    { value: "remove", icon: "delete_outline", label: L10n.converterRemove,
                      named: L10n.converterRemoveFile(row.name), tint: AppTheme.colors.error }
                ]
                delegate: RoundButton {
                    required property var modelData
                    objectName: "converterRow_" + modelData.value
                    KeyboardFocus.discards: modelData.value === "remove"
                    width: 38
                    height: 38
                    flat: true
                    enabled: !row.converter.busy
                    Accessible.name: modelData.named
                    onClicked: row.act(modelData.value)
                    contentItem: Icon { icon: parent.modelData.icon; size: 20; color: parent.enabled ? parent.modelData.tint : AppTheme.colors.textFaint }
                    ZToolTip { visible: parent.hovered; text: parent.modelData.label }
                }
            }
        }
        ToolButton {
            id: menuButton
            objectName: "converterRowMenu"
            visible: !row.roomy
            enabled: !row.converter.busy
            Accessible.name: L10n.converterEditImageFile(row.name)
            onClicked: rowMenu.open()
            contentItem: Icon { icon: "more_vert"; size: 22; color: AppTheme.colors.textMuted }
            ZToolTip { visible: parent.hovered && !rowMenu.visible; text: L10n.converterEditImage }
            ZMenu {
                id: rowMenu
                objectName: "converterRowMenuPopup"
                title: L10n.converterEditImageFile(row.name)
                y: menuButton.height
                MenuItem { text: L10n.converterEdit; onTriggered: row.act("edit") }
                MenuItem { text: L10n.converterCrop; onTriggered: row.act("crop") }
                MenuItem {
                    text: L10n.converterRemove
                    onTriggered: row.act("remove")
                    contentItem: Text { leftPadding: 12; text: parent.text; color: AppTheme.colors.error; font.pixelSize: AppTheme.bodySize; verticalAlignment: Text.AlignVCenter }
                }
            }
        }
    }

    function act(value) {
        if (value === "remove")
            converter.remove(entryId)
        else
            converter.showEditSheet(entryId, value === "crop")
    }
}
