import QtQuick
import QtQuick.Controls
import Zuvo

// The text inspector of Edit text, in the tool options band: without an
// edit the block level and a hint; with one the replacement's text, size,
// weight, family and colour, Restore and Done. EditTextTool holds the state.
// Both states are laid out, so the band can take the taller at rest
// (`restingHeight`, the text field at one line); lines typed past that grow
// the field over the canvas rather than the band.
Item {
    id: inspector
    objectName: "editorTextInspector"
    required property var tool      // EditTextTool
    property Item focusBack: null   // takes the keys again when an edit ends
    readonly property bool editing: tool.editing
    readonly property real innerWidth: width - 32
    readonly property real restingHeight: Math.max(idle.implicitHeight,
                                                   active.implicitHeight - fieldBox.height + fieldBox.leastHeight)

    implicitHeight: Math.max(idle.implicitHeight, active.implicitHeight)
    height: implicitHeight

    // Its own ground and edge, for the part that lies over the canvas.
    Rectangle {
        anchors.fill: parent
        color: AppTheme.colors.surface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: AppTheme.colors.border
        }
    }
    onEditingChanged: if (!editing && field.activeFocus && focusBack) focusBack.forceActiveFocus()

    Connections {
        target: inspector.tool
        function onFieldReset() {
            field.text = inspector.tool.fieldText
            field.cursorPosition = field.length
            Qt.callLater(() => field.forceActiveFocus())
        }
    }

    Column {
        id: idle
        visible: !inspector.editing
        width: parent.width
        topPadding: 8
        bottomPadding: 8
        leftPadding: 16
        rightPadding: 16

        // --- no edit: the block level, the hint beside it where it fits -----------
        Flow {
            width: inspector.innerWidth
            spacing: 10
            Text {
                height: 36
                verticalAlignment: Text.AlignVCenter
                text: L10n.editorPick
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
            }
            ChoiceWrap {
                objectName: "editorGranularity"
                options: inspector.tool.granularities
                selected: inspector.tool.granularity
                onSelect: (value) => inspector.tool.granularity = value
            }
            Text {
                objectName: "editorTextHint"
                width: Math.min(implicitWidth, inspector.innerWidth)
                height: Math.max(36, implicitHeight)
                verticalAlignment: Text.AlignVCenter
                leftPadding: 8
                text: inspector.tool.hint
                wrapMode: Text.Wrap
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
            }
        }
    }

    Column {
        id: active
        visible: inspector.editing
        width: parent.width
        topPadding: 8
        bottomPadding: 8
        leftPadding: 16
        rightPadding: 16
        spacing: 8

        // --- an edit in progress ------------------------------------------------------
        ScrollView {
            id: fieldBox
            width: inspector.innerWidth
            readonly property real lineHeight: field.font.pixelSize * 1.4
            readonly property real leastHeight: lineHeight + 20
            height: Math.min(Math.max(field.implicitHeight, leastHeight), 5 * lineHeight + 20)
            ZTextArea {
                id: field
                objectName: "editorTextField"
                placeholderText: L10n.ribbonEditText
                padding: 10
                Accessible.name: L10n.ribbonEditText
                onTextChanged: if (inspector.tool.editing) inspector.tool.setText(text)
            }
        }
        Flow {
            width: inspector.innerWidth
            spacing: 16

            Row {
                objectName: "editorTextSize"
                height: 40
                spacing: 2
                EditorBarButton {
                    objectName: "editorSmallerText"
                    glyph: "remove"
                    label: L10n.editorSmallerText
                    onClicked: inspector.tool.smaller()
                }
                Text {
                    objectName: "editorTextSizeLabel"
                    width: 48
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: inspector.tool.sizeLabel
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySmallSize
                }
                EditorBarButton {
                    objectName: "editorBiggerText"
                    glyph: "add"
                    label: L10n.editorBiggerText
                    onClicked: inspector.tool.bigger()
                }
                Slider {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 140
                    from: 4
                    to: 96
                    value: inspector.tool.sliderPoints
                    Accessible.name: inspector.tool.sizeLabel
                    onMoved: inspector.tool.setSizePoints(value)
                }
            }

            AbstractButton {
                id: boldChip
                objectName: "editorBold"
                implicitHeight: 36
                implicitWidth: boldLabel.implicitWidth + 32
                y: 2
                focusPolicy: Qt.StrongFocus
                checkable: false
                readonly property int readerRole: Accessible.CheckBox
                checked: inspector.tool.bold
                Accessible.name: L10n.editorBold
                onClicked: inspector.tool.toggleBold()
                background: Rectangle {
                    radius: 18
                    color: inspector.tool.bold ? AppTheme.colors.primary
                         : boldChip.hovered ? AppTheme.colors.primarySoft : AppTheme.colors.surface
                    border.width: inspector.tool.bold ? 0 : 1
                    border.color: boldChip.visualFocus ? AppTheme.colors.info : AppTheme.colors.border
                }
                contentItem: Text {
                    id: boldLabel
                    text: L10n.editorBold
                    color: inspector.tool.bold ? "white" : AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySize
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            ChoiceWrap {
                objectName: "editorFamilies"
                y: 2
                options: inspector.tool.families
                selected: inspector.tool.family
                onSelect: (value) => inspector.tool.setFamily(value)
            }

            Row {
                objectName: "editorTextColors"
                height: 40
                FocusGroup.current: inspector.tool.swatches.findIndex(swatch => Qt.colorEqual(inspector.tool.color, swatch.color))
                FocusGroup.selects: true
                spacing: 8
                Repeater {
                    model: inspector.tool.swatches
                    AbstractButton {
                        id: swatch
                        required property var modelData
                        readonly property bool chosen: Qt.colorEqual(inspector.tool.color, modelData.color)
                        anchors.verticalCenter: parent.verticalCenter
                        width: 26
                        height: 26
                        focusPolicy: Qt.StrongFocus
                        readonly property int readerRole: Accessible.RadioButton
                        Accessible.name: modelData.name
                        checked: chosen
                        onClicked: inspector.tool.setColor(modelData.color)
                        background: Rectangle {
                            radius: 13
                            color: swatch.modelData.color
                            border.width: swatch.chosen ? 3 : 1
                            border.color: swatch.chosen || swatch.visualFocus ? AppTheme.colors.info : AppTheme.colors.border
                        }
                        contentItem: Icon {
                            visible: swatch.modelData.original
                            icon: "colorize"
                            size: 14
                            // Legible on a dark or a light original.
                            color: Qt.colorEqual(swatch.modelData.color, "transparent")
                                   || (0.299 * swatch.modelData.color.r + 0.587 * swatch.modelData.color.g
                                       + 0.114 * swatch.modelData.color.b) > 0.6 ? "black" : "white"
                        }
                        ZToolTip { visible: swatch.hovered && swatch.modelData.original; text: L10n.editorOriginalColor }
                    }
                }
            }

            Row {
                spacing: 8
                ZButton {
                    objectName: "editorRestore"
                    variant: "outlined"
                    topPadding: 10
                    bottomPadding: 10
                    text: L10n.editorRestore
                    onClicked: inspector.tool._restoreOriginal()
                }
                ZButton {
                    objectName: "editorEditDone"
                    topPadding: 10
                    bottomPadding: 10
                    text: L10n.editorEditDone
                    onClicked: inspector.tool.done()
                }
            }
            Text {
                width: Math.min(implicitWidth, inspector.innerWidth)
                height: Math.max(40, implicitHeight)
                verticalAlignment: Text.AlignVCenter
                text: L10n.editorDragHint
                wrapMode: Text.Wrap
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
            }
        }
    }
}
