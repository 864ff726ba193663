import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "How it works": three illustrated steps of the tool at the current route;
// nothing at all on a page without a guide.
Item {
    id: guide
    objectName: "toolGuide"
    ToolGuideController { id: ctl }
    readonly property string spoken: ctl.spoken
    visible: ctl.hasGuide
    implicitWidth: ctl.hasGuide ? 620 : 0
    implicitHeight: ctl.hasGuide ? box.height + 14 : 0

    Rectangle {
        id: box
        y: 14
        width: Math.min(620, guide.width)
        height: head.height + body.shownHeight
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        radius: 16
        clip: true

        AbstractButton {
            id: head
            objectName: "toolGuideHead"
            width: parent.width
            height: implicitHeight
            leftPadding: 12
            rightPadding: 8
            topPadding: 9
            bottomPadding: 9
            Accessible.role: Accessible.Button
            Accessible.name: L10n.guideToggle
            onClicked: ctl.toggle()
            background: Rectangle {
                radius: 16
                color: head.hovered ? Qt.alpha(AppTheme.colors.primary, 0.04) : "transparent"
            }
            contentItem: RowLayout {
                spacing: 8
                Icon { icon: "lightbulb"; size: 18; color: AppTheme.colors.accent }
                Text {
                    Layout.fillWidth: true
                    text: L10n.guideTitle
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.titleMediumSize - 2
                    font.weight: Font.Bold
                    Accessible.ignored: true
                }
                Icon {
                    icon: "expand_more"
                    size: 22
                    color: AppTheme.colors.textMuted
                    rotation: ctl.open ? 180 : 0
                    Behavior on rotation { enabled: !UiMetrics.reduceMotion; NumberAnimation { duration: 180 } }
                }
            }
        }
        Item {
            id: body
            objectName: "toolGuideBody"
            // From the steps themselves: the row layout can keep the height
            // it worked out before their texts wrapped to their width, and
            // the box then cut their second and third lines.
            property real stepsHeight: 0
            function measureSteps() {
                let tallest = 0
                for (let i = 0; i < stepRepeater.count; ++i) {
                    const cell = stepRepeater.itemAt(i)
                    if (cell)
                        tallest = Math.max(tallest, cell.stepHeight)
                }
                stepsHeight = tallest
            }
            property real shownHeight: ctl.open ? Math.max(steps.implicitHeight, stepsHeight) + 16 : 0
            Behavior on shownHeight {
                enabled: !UiMetrics.reduceMotion
                NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
            }
            y: head.height
            width: parent.width
            height: shownHeight
            visible: shownHeight > 0
            RowLayout {
                id: steps
                x: 10
                y: 2
                width: parent.width - 20
                spacing: 0
                Repeater {
                    id: stepRepeater
                    model: 3
                    delegate: RowLayout {
                        required property int index
                        readonly property real stepHeight: step.implicitHeight
                        onStepHeightChanged: body.measureSteps()
                        Layout.alignment: Qt.AlignTop
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 0
                        Icon {
                            visible: index > 0
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 18
                            icon: "chevron_right"
                            size: 18
                            color: Qt.alpha(AppTheme.colors.primary, 0.55)
                        }
                        GuideStep {
                            id: step
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            number: index + 1
                            text: ctl.steps.length === 3 ? ctl.steps[index] : ""
                            art: ctl.art
                        }
                    }
                }
            }
        }
    }
}
