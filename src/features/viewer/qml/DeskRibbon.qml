import QtQuick
import QtQuick.Controls
import Zuvo

// The command band: File, the ten tab labels and the collapse button; while
// open, the selected tab's groups below.
Rectangle {
    id: ribbon
    objectName: "deskRibbon"
    required property ViewerController viewer
    readonly property int selected: Math.max(0, Math.min(table.tabs.length - 1, viewer.ribbonTab))
    readonly property bool open: viewer.ribbonOpen
    implicitHeight: header.height + commandArea.height
    color: AppTheme.colors.surface
    clip: true

    RibbonModel {
        id: table
        viewer: ribbon.viewer
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.colors.border
    }

    Item {
        id: header
        width: parent.width
        height: 42

        ToolButton {
            id: file
            objectName: "ribbonFile"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            contentItem: Icon { icon: "folder"; size: 22; color: AppTheme.colors.accent }
            Accessible.name: L10n.ribbonFile
            ZToolTip { visible: parent.hovered; text: L10n.ribbonFile }
            onClicked: ribbon.viewer.fileMenuOpen = true
        }
        Flickable {
            anchors.left: file.right
            anchors.leftMargin: 4
            anchors.right: collapse.left
            anchors.rightMargin: 4
            height: parent.height
            contentWidth: labels.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // One Tab stop, the selected tab; the arrow keys select another.
            Row {
                id: labels
                height: parent.height
                FocusGroup.current: ribbon.selected
                FocusGroup.selects: true
                Repeater {
                    model: table.tabs
                    delegate: Row {
                        id: entry
                        required property var modelData
                        required property int index
                        readonly property bool isSelected: index === ribbon.selected
                        height: labels.height
                        Rectangle {
                            visible: entry.index > 0
                            width: 1
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            color: AppTheme.colors.border
                        }
                        AbstractButton {
                            objectName: "ribbonTab-" + entry.index
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: 14
                            rightPadding: 14
                            topPadding: 6
                            bottomPadding: 6
                            Accessible.name: entry.modelData.label
                            Accessible.selected: entry.isSelected
                            // A tab, not a command: "Comentar" here opens a row, the tool does the work.
                            readonly property int readerRole: Accessible.PageTab
                            contentItem: Text {
                                text: entry.modelData.label
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: entry.isSelected ? (ribbon.open ? "white" : AppTheme.colors.accent)
                                                        : AppTheme.colors.text
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: entry.isSelected && ribbon.open ? AppTheme.colors.primary : "transparent"
                            }
                            onClicked: ribbon.viewer.tapRibbonTab(entry.index)
                        }
                    }
                }
            }
        }
        ToolButton {
            id: collapse
            objectName: "ribbonCollapse"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            readonly property string tip: ribbon.open ? L10n.ribbonCollapse : L10n.ribbonExpand
            contentItem: Icon { icon: ribbon.open ? "expand_less" : "expand_more"; size: 22 }
            Accessible.name: tip
            ZToolTip { visible: parent.hovered; text: collapse.tip }
            onClicked: ribbon.viewer.ribbonOpen = !ribbon.viewer.ribbonOpen
        }
    }

    Item {
        id: commandArea
        objectName: "ribbonCommands"
        y: header.height
        width: parent.width
        height: ribbon.open ? 86 : 0
        clip: true
        Behavior on height {
            enabled: !UiMetrics.reduceMotion
            NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: AppTheme.colors.border
        }

        // Two rows take turns so that a tab change cross-fades.
        property bool firstShown: true
        property int firstTab: ribbon.selected
        property int secondTab: ribbon.selected
        Connections {
            target: ribbon
            function onSelectedChanged() {
                if (commandArea.firstShown)
                    commandArea.secondTab = ribbon.selected
                else
                    commandArea.firstTab = ribbon.selected
                commandArea.firstShown = !commandArea.firstShown
            }
        }
        Component.onCompleted: { firstTab = ribbon.selected; secondTab = ribbon.selected }

        RibbonRow {
            objectName: commandArea.firstShown ? "ribbonRow" : "ribbonRowLeaving"
            y: 1
            width: parent.width
            height: 85
            ribbonModel: table
            tab: commandArea.firstTab
            opacity: commandArea.firstShown ? 1 : 0
            visible: opacity > 0
            enabled: commandArea.firstShown
            Behavior on opacity {
                enabled: !UiMetrics.reduceMotion
                NumberAnimation { duration: 160 }
            }
        }
        RibbonRow {
            objectName: commandArea.firstShown ? "ribbonRowLeaving" : "ribbonRow"
            y: 1
            width: parent.width
            height: 85
            ribbonModel: table
            tab: commandArea.secondTab
            opacity: commandArea.firstShown ? 0 : 1
            visible: opacity > 0
            enabled: !commandArea.firstShown
            Behavior on opacity {
                enabled: !UiMetrics.reduceMotion
                NumberAnimation { duration: 160 }
            }
        }
    }
}
