import QtQuick
import QtQuick.Controls
import Zuvo

// The narrow shell's bottom bar: four destinations and the raised add button.
Item {
    id: floating
    property string location
    signal addRequested()
    implicitHeight: 66 + 16

    Repeater {
        // The shadow, stronger in the dark theme.
        model: 3
        Rectangle {
            required property int index
            x: bar.x - index * 2
            y: bar.y + 3 - index * 2 + 2
            width: bar.width + index * 4
            height: bar.height + index * 4
            radius: bar.radius + index * 2
            color: Qt.rgba(0, 0, 0, (AppTheme.dark ? 0.4 : 0.08) / 3)
        }
    }
    Rectangle {
        id: bar
        objectName: "bottomBar"
        height: 66
        radius: 22
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 0

        Row {
            anchors.fill: parent
            Repeater {
                model: ShellNav.bottomItems
                delegate: AbstractButton {
                    id: entry
                    required property var modelData
                    readonly property bool isSpace: !modelData.route
                    readonly property bool selected: !isSpace && ShellNav.bottomSelected(modelData.route, floating.location)
                    objectName: isSpace ? "" : "bottom_" + modelData.route
                    width: bar.width / 5
                    height: bar.height
                    enabled: !isSpace
                    readonly property int readerRole: Accessible.RadioButton
                    Accessible.name: isSpace ? "" : modelData.label
                    checked: selected
                    onClicked: AppRouter.go(modelData.route)
                    background: null
                    contentItem: Column {
                        visible: !entry.isSpace
                        topPadding: 7
                        spacing: 2
                        Rectangle {
                            width: 52; height: 30; radius: 15
                            anchors.horizontalCenter: parent.horizontalCenter
                            color: entry.selected ? AppTheme.colors.primarySoft : Qt.alpha(AppTheme.colors.primarySoft, 0)
                            Behavior on color { enabled: !UiMetrics.reduceMotion; ColorAnimation { duration: 180 } }
                            Icon {
                                anchors.centerIn: parent
                                icon: entry.modelData.icon || ""
                                size: 24
                                color: entry.selected ? AppTheme.colors.accent : AppTheme.colors.textMuted
                            }
                        }
                        Text {
                            width: entry.width - 4
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: entry.modelData.label || ""
                            color: entry.selected ? AppTheme.colors.accent : AppTheme.colors.textMuted
                            font.pixelSize: 11 * UiKit.cappedTextScale
                            font.weight: entry.selected ? Font.DemiBold : Font.Medium
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
    // The tour points at the bar with its raised button (the sidebar's
    // entries on wide windows).
    Item {
        objectName: "bottomBarArea"
        y: add.y
        width: bar.width
        height: bar.y + bar.height - y
        TourAnchor.target: visible ? TourTargets.menu : null
    }
    RoundButton {
        id: add
        objectName: "addButton"
        width: 56
        height: 56
        x: (bar.width - width) / 2 + bar.x
        y: bar.y - 16
        Accessible.name: L10n.shellAdd
        onClicked: floating.addRequested()
        background: Rectangle {
            radius: 28
            color: add.down ? AppTheme.colors.primaryPressed : AppTheme.colors.primary
            Rectangle { z: -1; anchors.fill: parent; anchors.topMargin: 3; radius: 28; color: Qt.rgba(0, 0, 0, 0.18) }
        }
        contentItem: Icon { icon: "add"; size: 30; color: "white" }
    }
}
