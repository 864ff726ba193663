import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// Back, product mark, document tabs, search, tools panel, version,
// preferences and the share menu.
Rectangle {
    id: bar
    objectName: "deskTopBar"
    required property ViewerController viewer
    required property bool docked
    implicitHeight: 56
    color: AppTheme.colors.surface

    Connections {
        target: bar.viewer
        function onSearchFocusRequested() { search.focusField() }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.colors.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 12
        spacing: 8

        ToolButton {
            objectName: "deskBack"
            contentItem: Icon { icon: "arrow_back"; size: 22 }
            Accessible.name: L10n.closeDocument
            ZToolTip { visible: parent.hovered; text: L10n.closeDocument }
            onClicked: bar.viewer.closeDocument()
        }
        AbstractButton {
            objectName: "deskHome"
            Accessible.name: L10n.deskHome
            ZToolTip { visible: parent.hovered; text: L10n.deskHome }
            contentItem: Row {
                spacing: 8
                ZuvoLogo { size: 30; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Zuvo PDF Desk"
                    color: AppTheme.colors.text
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
            }
            onClicked: AppRouter.go("/")
        }

        // Tabs in the order of the open documents; the one shown always has one.
        ListView {
            id: tabs
            objectName: "deskTabs"
            // What the bar leaves the tabs, the gap after the open button
            // included: they narrow to share it before the strip scrolls.
            readonly property real tabCap: UiKit.stripItemWidth(width + tabsGap.width, count, spacing, kMinTab)
            readonly property real kMinTab: 110
            // As wide as its tabs, at most what is left over, but one whole tab.
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(contentWidth, kMinTab)
            Layout.preferredWidth: contentWidth
            Layout.maximumWidth: contentWidth
            Layout.preferredHeight: 38
            orientation: ListView.Horizontal
            spacing: 6
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: bar.viewer.tabsFor(AppState.openDocuments.documents, bar.viewer.args)
            // The current tab stays in view.
            currentIndex: indexOfCurrent(model, bar.viewer.args)
            onCurrentIndexChanged: Qt.callLater(showCurrent)
            onContentWidthChanged: Qt.callLater(showCurrent)
            onWidthChanged: Qt.callLater(showCurrent)
            function showCurrent() {
                if (currentIndex >= 0)
                    positionViewAtIndex(currentIndex, ListView.Contain)
            }
            function indexOfCurrent(tabs, current) {
                for (let i = 0; i < tabs.length; ++i)
                    if (tabs[i].key === current.key)
                        return i
                return -1
            }
            delegate: DeskDocTab {
                required property var modelData
                document: modelData
                current: modelData.key === bar.viewer.args.key
                height: tabs.height
                widthCap: tabs.tabCap
                onOpened: bar.viewer.switchTo(modelData)
                onClosed: bar.viewer.closeTab(modelData, current)
            }
        }
        // Outside the strip, so it stays in reach however many tabs there are.
        ToolButton {
            objectName: "deskOpenPdf"
            contentItem: Icon { icon: "add"; size: 20 }
            Accessible.name: L10n.openPdf
            ZToolTip { visible: parent.hovered; text: L10n.openPdf }
            onClicked: OpenActions.pickAndOpenPdf(bar)
        }
        Item {
            id: tabsGap
            Layout.fillWidth: true
        }

        DeskSearchField {
            id: search
            Layout.preferredWidth: 340
            viewer: bar.viewer
        }

        ToolButton {
            objectName: "deskToolsToggle"
            readonly property bool lit: bar.viewer.toolsPanelOpen || bar.viewer.toolsOverlayOpen
            contentItem: Icon {
                icon: "vertical_split"
                size: 22
                color: parent.lit ? AppTheme.colors.accent : AppTheme.colors.text
            }
            Accessible.name: L10n.deskToolsPanel
            ZToolTip { visible: parent.hovered; text: L10n.deskToolsPanel }
            onClicked: bar.viewer.toggleToolsPanel(bar.docked)
        }
        VersionTag {}
        ToolButton {
            objectName: "deskPreferences"
            contentItem: Icon { icon: "settings"; size: 22 }
            Accessible.name: L10n.deskPreferences
            ZToolTip { visible: parent.hovered; text: L10n.deskPreferences }
            onClicked: AppRouter.push("/settings")
        }
        Button {
            id: share
            objectName: "deskShare"
            leftPadding: 14
            rightPadding: 10
            Accessible.name: L10n.deskShare
            // Not over its own open menu.
            ZToolTip { visible: parent.hovered && !shareMenu.visible; text: L10n.deskShare }
            contentItem: Row {
                spacing: 6
                Icon { icon: "share"; size: 18; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.deskShare
                    color: "white"
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Icon { icon: "arrow_drop_down"; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            }
            background: Rectangle {
                implicitHeight: 38
                radius: 10
                color: share.down ? AppTheme.colors.primaryPressed
                     : share.hovered ? AppTheme.colors.primaryHover : AppTheme.colors.primary
            }
            onClicked: shareMenu.open()

            ZMenu {
                id: shareMenu
                objectName: "deskShareMenu"
                y: 44
                Repeater {
                    model: [
                        { value: "share", label: L10n.viewerShareFile },
                        { value: "save", label: L10n.viewerSaveAs },
                        { value: "print", label: L10n.viewerPrint },
                        { value: "export", label: L10n.deskExport }
                    ]
                    MenuItem {
                        required property var modelData
                        objectName: "deskShare-" + modelData.value
                        height: 48
                        text: modelData.label
                        onTriggered: bar.choose(modelData.value)
                    }
                }
            }
        }
    }

    function choose(value) {
        if (value === "share") viewer.share()
        else if (value === "save") viewer.saveCopy()
        else if (value === "print") viewer.print()
        else if (value === "export") viewer.openToolWithDocument("/convert-pdf")
    }
}
