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
        id: row
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 12
        spacing: 8

        ToolButton {
            id: back
            objectName: "deskBack"
            KeyboardFocus.discards: true
            contentItem: Icon { icon: "arrow_back"; size: 22 }
            Accessible.name: L10n.closeDocument
            ZToolTip { visible: parent.hovered; text: L10n.closeDocument }
            onClicked: bar.viewer.closeDocument()
        }
        AbstractButton {
            id: home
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
            // The most the bar can leave the tabs: all but the other controls
            // at their own widths and the search at its least. The tabs keep
            // their names while they fit in it; past that the longest narrow
            // first, never under kMinTab, and then the strip scrolls.
            readonly property real room: Math.max(kMinTab, row.width - row.spacing * (row.children.length - 1)
                - back.implicitWidth - home.implicitWidth - openPdf.implicitWidth - search.Layout.minimumWidth
                - toolsToggle.implicitWidth - version.implicitWidth - preferences.implicitWidth - share.implicitWidth)
            readonly property real tabCap: UiKit.stripItemWidth(
                room, model.map(d => naturalWidth(d, d.key === bar.viewer.args.key)), spacing, kMinTab)
            readonly property real kMinTab: 110
            readonly property int kNamePixels: 13
            readonly property real kMaxName: 280 - 20 - 20 - 16 - 16
            // Badge, close mark, gaps and padding around the name, and a little air.
            function naturalWidth(document, current) {
                const name = (current ? currentFont : otherFont).advanceWidth(document.name)
                return Math.min(280, Math.ceil(Math.min(name, kMaxName)) + 20 + 8 + 8 + 20 + 18 + 4)
            }
            FontMetrics { id: currentFont; font.pixelSize: tabs.kNamePixels; font.weight: Font.DemiBold }
            FontMetrics { id: otherFont; font.pixelSize: tabs.kNamePixels }
            // As wide as its tabs up to the room, which the search gives way
            // to: never less, so the tabs are not squeezed under the mark.
            Layout.fillWidth: true
            Layout.minimumWidth: Math.min(contentWidth, room)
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
                namePixels: tabs.kNamePixels
                maxName: tabs.kMaxName
                naturalWidth: tabs.naturalWidth(modelData, current)
                widthCap: tabs.tabCap
                onOpened: bar.viewer.switchTo(modelData)
                onClosed: bar.viewer.closeTab(modelData, current)
            }
        }
        // Outside the strip, so it stays in reach however many tabs there are.
        ToolButton {
            id: openPdf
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

        // The one control that gives way when the bar is short, so the tabs
        // keep readable widths.
        DeskSearchField {
            id: search
            Layout.fillWidth: true
            Layout.minimumWidth: 220
            Layout.preferredWidth: 340
            Layout.maximumWidth: 340
            viewer: bar.viewer
        }

        ToolButton {
            id: toolsToggle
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
        VersionTag { id: version }
        ToolButton {
            id: preferences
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
                title: L10n.deskShare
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
