import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The list card: the pick prompt while empty, else the selected count, the
// add and clear buttons, one row per image and "Add more". Its frame takes
// the accent colour while files are dragged over the window.
Rectangle {
    id: list
    property var converter
    property color accent: AppTheme.colors.primary

    implicitHeight: converter.count === 0 ? prompt.implicitHeight + 4 : column.implicitHeight + 32
    radius: 16
    color: AppTheme.colors.surface
    border.width: converter.dragging ? 2 : 1
    border.color: converter.dragging ? accent : AppTheme.colors.border

    UploadPrompt {
        id: prompt
        objectName: "converterPrompt"
        visible: list.converter.count === 0
        x: 2
        y: 2
        width: parent.width - 4
        title: L10n.converterDropTitle
        subtitle: L10n.converterNoImages
        buttonLabel: L10n.converterChooseImages
        accentColor: list.accent
        highlighted: list.converter.dragging
        busy: list.converter.busy
        onPick: function() { list.pick() }
    }

    ColumnLayout {
        id: column
        visible: list.converter.count > 0
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "converterSelectedLine"
                Layout.fillWidth: true
                text: list.converter.selectedLine
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "converterAddIcon"
                enabled: !list.converter.busy
                // Named with the line it sits on: the header's and the
                // list's foot's "Add more" are told apart from it.
                Accessible.name: L10n.converterAddMore + ": " + list.converter.selectedLine
                onClicked: list.pick()
                ZToolTip { visible: parent.hovered; text: L10n.converterAddMore }
                contentItem: Icon { icon: "add"; size: 22; color: parent.enabled ? list.accent : AppTheme.colors.textFaint }
            }
            ZButton {
                objectName: "converterClearAll"
                variant: "text"
                text: L10n.converterClearAll
                enabled: !list.converter.busy
                onClicked: {
                    list.converter.clearAll()
                    UiKit.landFocus(prompt.button)
                }
            }
        }
        Repeater {
            id: rows
            model: list.converter.images
            // A removed row's keys go to its neighbour (KeyboardFocus), and
            // to the pick button that takes an emptied list's place.
            property Item landing: prompt.button
            delegate: ConverterImageRow {
                Layout.fillWidth: true
                converter: list.converter
            }
        }
        ZButton {
            objectName: "converterAddMore"
            Layout.fillWidth: true
            Layout.topMargin: 4
            variant: "outlined"
            iconName: "add"
            text: L10n.converterAddMore
            Accessible.name: L10n.converterAddMoreBelow
            enabled: !list.converter.busy
            onClicked: list.pick()
        }
    }

    // Files a pick adds take the focus, the first of them, which a reader
    // reads by its name: the button the focus was on may be gone (the
    // prompt's) and says nothing of the files. Marked at the pick: while
    // the file dialog is up the window has no focus item.
    property bool landOnAdded: false
    function pick() {
        landOnAdded = true
        converter.pick()
    }
    property int knownCount: 0
    Component.onCompleted: knownCount = converter.count
    readonly property int count: converter.count
    onCountChanged: {
        const first = knownCount
        knownCount = count
        if (count <= first || !landOnAdded)
            return
        landOnAdded = false
        Qt.callLater(function() {
            const added = rows.itemAt(first)
            if (added)
                UiKit.landFocus(added.firstControl)
        })
    }
}
