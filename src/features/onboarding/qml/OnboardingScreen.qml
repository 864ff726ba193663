import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The three first-run pages; Skip, Escape or "Get started" end them.
Rectangle {
    id: screen
    objectName: "onboardingScreen"
    signal done()
    color: AppTheme.colors.background
    focus: true
    // Where the keyboard lands: the shown page's heading; the keys come up
    // to the screen from it.
    readonly property Item landing: strip.currentItem ? strip.currentItem.heading : null
    // Each page change, by Next, the arrows or a swipe, lands on the new
    // page's heading, which a reader reads with its text: the button the
    // keys were on says nothing of the page.
    onLandingChanged: if (landing) UiKit.landFocus(landing)

    OnboardingController {
        id: ctl
        onDone: screen.done()
        onGoRequested: function(page) {
            strip.currentIndex = page
            settleTimer.restart()
        }
    }

    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(w) { w.accepted = true } }
    Keys.onRightPressed: ctl.next()
    Keys.onLeftPressed: ctl.previous()
    Keys.onEscapePressed: ctl.finish()

    ColumnLayout {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(UiMetrics.wide ? 640 : 520, parent.width) - 48
        height: parent.height
        spacing: 0

        ZButton {
            objectName: "onboardingSkip"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            variant: "text"
            text: L10n.onboardingSkip
            onClicked: ctl.finish()
        }
        ListView {
            id: strip
            objectName: "onboardingStrip"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: UiMetrics.reduceMotion ? 0 : 320
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            keyNavigationEnabled: false
            model: ctl.pages
            onMovementEnded: ctl.settle(currentIndex)
            // A move by button or key settles once the strip is at rest.
            Timer {
                id: settleTimer
                interval: strip.highlightMoveDuration
                onTriggered: ctl.settle(strip.currentIndex)
            }
            delegate: Item {
                id: onboardingPage
                required property var modelData
                required property int index
                readonly property alias heading: heading
                // A page beside the shown one is off screen: a reader skips it.
                readonly property bool offScreen: index !== strip.currentIndex
                width: strip.width
                height: strip.height
                ColumnLayout {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 0
                    OnboardingIllustration {
                        Layout.fillWidth: true
                        Layout.preferredHeight: UiMetrics.wide ? 260 : 220
                        page: index
                    }
                    Text {
                        id: heading
                        objectName: "onboardingHeading"
                        Layout.topMargin: 32
                        Layout.fillWidth: true
                        text: modelData.title
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.headlineSize
                        font.weight: Font.Bold
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        // Read after the title where the focus lands.
                        Accessible.description: body.text
                        Accessible.ignored: onboardingPage.offScreen
                    }
                    Text {
                        id: body
                        objectName: "onboardingBody"
                        Layout.topMargin: 12
                        Layout.fillWidth: true
                        text: modelData.body
                        color: AppTheme.colors.textMuted
                        font.pixelSize: 16
                        lineHeight: 1.4
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: onboardingPage.offScreen
                    }
                }
            }
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            Repeater {
                model: ctl.pageCount
                delegate: Item {
                    required property int index
                    width: dot.width + 8
                    height: 8
                    Rectangle {
                        id: dot
                        objectName: "onboardingDot"
                        x: 4
                        height: 8
                        radius: 4
                        width: index === ctl.index ? 22 : 8
                        color: index === ctl.index ? AppTheme.colors.primary : AppTheme.colors.border
                        Behavior on width { enabled: !UiMetrics.reduceMotion; NumberAnimation { duration: 200 } }
                        Behavior on color { enabled: !UiMetrics.reduceMotion; ColorAnimation { duration: 200 } }
                    }
                }
            }
        }
        PrimaryButton {
            objectName: "onboardingNext"
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            label: ctl.onLastPage ? L10n.onboardingStart : L10n.onboardingNext
            callback: function() { ctl.next() }
        }
    }
}
