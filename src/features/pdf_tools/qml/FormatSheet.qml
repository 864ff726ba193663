import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The convert screen's bottom sheet: which format to export to. A row's tap
// closes it with that row's value; closing it otherwise chooses nothing.
ZPopup {
    id: sheet
    objectName: "formatSheet"
    name: L10n.convertSheetTitle
    property var rows: []
    signal chosen(string value)

    modal: true
    padding: 0
    width: parent ? parent.width / scale : 0
    readonly property real maxHeight: parent ? parent.height / scale * 0.9 : 0
    height: Math.min(content.implicitHeight + 48, maxHeight)
    x: 0
    y: parent ? parent.height - height * scale : 0

    // Popups run a Transition whatever its `enabled` says: reduced motion
    // takes the transition away, so the sheet opens at once.
    enter: UiMetrics.reduceMotion ? null : slideIn
    readonly property Transition slideIn: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 220; easing.type: Easing.OutCubic }
    }
    exit: Transition {}
    background: Rectangle {
        color: AppTheme.colors.surface
        radius: 16
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: content
            readonly property real side: Math.max(16, (sheet.width - 720) / 2)
            x: side
            y: 24
            width: sheet.width - 2 * side
            spacing: 6
            Text {
                width: parent.width
                text: L10n.convertSheetTitle
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleLargeSize
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                bottomPadding: 10
                text: L10n.convertSheetLine
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
                wrapMode: Text.Wrap
            }
            Repeater {
                model: sheet.rows
                delegate: ItemDelegate {
                    id: row
                    focusPolicy: Qt.StrongFocus // reached by Tab like every control
                    required property var modelData
                    objectName: "formatRow_" + modelData.value
                    width: content.width
                    implicitHeight: rowLayout.implicitHeight + 20
                    Accessible.name: modelData.label
                    onClicked: {
                        const value = modelData.value
                        sheet.close()
                        sheet.chosen(value)
                    }
                    background: Rectangle {
                        radius: 12
                        color: row.down ? AppTheme.colors.surfaceVariant
                             : row.hovered ? AppTheme.colors.surfaceAlt : "transparent"
                        border.width: row.visualFocus ? 2 : 0
                        border.color: AppTheme.colors.info
                    }
                    contentItem: Item {
                        RowLayout {
                            id: rowLayout
                            x: 12
                            y: 10
                            width: parent.width - 24
                            spacing: 14
                            Rectangle {
                                Layout.preferredWidth: 44
                                Layout.preferredHeight: 44
                                radius: 12
                                color: AppTheme.colors.primarySoft
                                Icon { anchors.centerIn: parent; icon: row.modelData.icon; size: 24; color: AppTheme.colors.primary }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.label
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    color: AppTheme.colors.text
                                    font.pixelSize: AppTheme.bodySize
                                    font.weight: Font.Medium
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.modelData.description
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                    color: AppTheme.colors.textMuted
                                    font.pixelSize: AppTheme.bodySmallSize
                                    wrapMode: Text.Wrap
                                }
                            }
                            Icon { icon: "chevron_right"; size: 22; color: AppTheme.colors.textMuted }
                        }
                    }
                }
            }
        }
    }
}
