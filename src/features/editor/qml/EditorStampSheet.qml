import QtQuick
import QtQuick.Controls
import Zuvo

// The stamp sheet: the six stamps as tiles, wrapped in centred rows. A tap
// answers the stamp's index; a dismissal answers nothing.
ZPopup {
    id: sheet
    objectName: "editorStampSheet"
    name: L10n.ribbonStamp
    property var stamps: []
    property int chosen: -1
    signal answered(int index)
    signal cancelled()

    function ask() {
        chosen = -1
        open()
    }

    readonly property real tilePadding: 18
    readonly property real gap: 10
    readonly property real rowWidth: width - 32
    // Each tile's width: its label, measured in the tile's font, and padding.
    readonly property var widths: {
        const result = []
        for (let i = 0; i < measure.count; ++i) {
            const item = measure.itemAt(i)
            result.push(item ? Math.ceil(item.implicitWidth) + 2 * tilePadding : 0)
        }
        return result
    }
    // The stamps in rows: each row takes what fits the sheet's width.
    readonly property var rows: {
        const result = []
        let row = [], used = 0
        for (let i = 0; i < widths.length; ++i) {
            const w = widths[i]
            if (row.length > 0 && used + gap + w > rowWidth) {
                result.push(row)
                row = []
                used = 0
            }
            used += (row.length > 0 ? gap : 0) + w
            row.push(i)
        }
        if (row.length > 0)
            result.push(row)
        return result
    }
    Repeater {
        id: measure
        model: sheet.stamps
        Text {
            required property var modelData
            visible: false
            text: modelData.label
            font.pixelSize: 16
            font.weight: Font.ExtraBold
        }
    }

    modal: true
    focus: true
    padding: 0
    width: parent ? parent.width / scale : 0
    height: Math.min(content.implicitHeight + 48, parent ? parent.height / scale * 0.82 : 0)
    x: 0
    y: parent ? parent.height - height * scale : 0
    onClosed: chosen >= 0 ? answered(chosen) : cancelled()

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
        Column {
            id: content
            x: 16
            y: 24
            width: sheet.rowWidth
            spacing: sheet.gap
            Repeater {
                model: sheet.rows
                Row {
                    id: stampRow
                    required property var modelData
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: sheet.gap
                    Repeater {
                        model: stampRow.modelData
                        AbstractButton {
                            id: tile
                            required property int modelData
                            readonly property var stamp: sheet.stamps[modelData]
                            objectName: "editorStamp_" + modelData
                            width: sheet.widths[modelData] || 0
                            height: 48
                            focusPolicy: Qt.StrongFocus
                            Accessible.role: Accessible.Button
                            Accessible.name: stamp.label
                            onClicked: { sheet.chosen = modelData; sheet.close() }
                            background: Rectangle {
                                radius: 8
                                color: tile.down ? Qt.rgba(tile.stamp.color.r, tile.stamp.color.g, tile.stamp.color.b, 0.12)
                                     : tile.hovered ? Qt.rgba(tile.stamp.color.r, tile.stamp.color.g, tile.stamp.color.b, 0.06) : "transparent"
                                border.width: 2.5
                                border.color: tile.stamp.color
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: -4
                                    radius: 11
                                    color: "transparent"
                                    visible: tile.visualFocus
                                    border.width: 2
                                    border.color: AppTheme.colors.info
                                }
                            }
                            contentItem: Text {
                                text: tile.stamp.label
                                color: tile.stamp.color
                                font.pixelSize: 16
                                font.weight: Font.ExtraBold
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
            }
        }
    }
}
