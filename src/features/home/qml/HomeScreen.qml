import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/": hero, continue card, quick tools, recent files, image converter and
// info, narrowed by the shared search; a PDF dropped anywhere opens. A new
// home offers the guided tour until it has been seen.
Item {
    id: screen
    objectName: "homeScreen"
    property var route
    readonly property bool wide: UiMetrics.wide

    HomeController { id: home; view: screen }
    Component.onCompleted: home.maybeStartTour()

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: content.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        onMovementStarted: Qt.inputMethod.hide()

        ColumnLayout {
            id: content
            readonly property real inset: screen.wide ? 28 : 16
            x: inset
            y: 12
            width: scroller.width - 2 * inset
            spacing: 24

            FadeSlideIn {
                visible: !screen.wide
                Layout.fillWidth: true
                implicitHeight: search.implicitHeight
                // Made only for the narrow layout, where it is the search box.
                Loader {
                    id: search
                    active: !screen.wide
                    width: parent.width
                    sourceComponent: SharedSearchField { objectName: "homeSearch" }
                }
            }
            FadeSlideIn {
                delay: 70
                Layout.fillWidth: true
                implicitHeight: hero.implicitHeight
                HeroBanner { id: hero; width: parent.width; wide: screen.wide; homeView: screen }
            }
            FadeSlideIn {
                visible: home.hasContinue
                delay: 140
                Layout.fillWidth: true
                implicitHeight: continueCard.implicitHeight
                ContinueCard {
                    id: continueCard
                    objectName: "homeContinue"
                    width: parent.width
                    row: home.hasContinue ? home.continueRow : ({ path: "", name: "", meta: "" })
                }
            }
            FadeSlideIn {
                delay: 140
                Layout.fillWidth: true
                implicitHeight: quickTools.implicitHeight
                QuickTools {
                    id: quickTools
                    width: parent.width
                    tools: home.tools
                    wide: screen.wide
                    homeView: screen
                    controller: home
                }
            }
            FadeSlideIn {
                delay: 210
                Layout.fillWidth: true
                implicitHeight: recentRow.implicitHeight
                GridLayout {
                    id: recentRow
                    width: parent.width
                    columns: screen.wide ? 2 : 1
                    columnSpacing: 20
                    rowSpacing: 24
                    RecentSection {
                        Layout.fillWidth: !screen.wide
                        Layout.preferredWidth: screen.wide ? (recentRow.width - 20) * 6 / 11 : -1
                        Layout.alignment: Qt.AlignTop
                        rows: home.recentRows
                        emptyText: home.emptyText
                        wide: screen.wide
                    }
                    ConvertImagesCard {
                        Layout.fillWidth: !screen.wide
                        Layout.preferredWidth: screen.wide ? (recentRow.width - 20) * 5 / 11 : -1
                        Layout.alignment: Qt.AlignTop
                        wide: screen.wide
                    }
                }
            }
            FadeSlideIn {
                delay: 280
                Layout.fillWidth: true
                implicitHeight: info.implicitHeight
                InfoCards { id: info; width: parent.width }
            }
        }
    }

    DropArea {
        objectName: "homeDropArea"
        anchors.fill: parent
        onEntered: function(drag) { drag.accept(Qt.CopyAction); home.dragEntered() }
        onExited: home.dragLeft()
        onDropped: function(drop) { home.drop(drop.urls, screen) }
    }
    Rectangle {
        objectName: "homeDropOverlay"
        visible: home.dragging
        anchors.fill: parent
        anchors.margins: 12
        radius: 20
        color: Qt.alpha(AppTheme.colors.primarySoft, 0.85)
        border.width: 2
        border.color: AppTheme.colors.primary
        Text {
            anchors.centerIn: parent
            text: L10n.homeDropToOpen
            color: AppTheme.colors.accent
            font.pixelSize: AppTheme.titleLargeSize
            font.weight: Font.DemiBold
        }
    }
}
