import QtQuick
import QtQuick.Layouts
import Zuvo

// The matching tools as wrapping tiles: 3 columns narrow, 4 or 5 wide.
ColumnLayout {
    id: section
    objectName: "homeQuickTools"
    TourAnchor.target: TourTargets.tools
    property var tools: []
    property bool wide: true
    property Item homeView
    property HomeController controller
    spacing: 12

    SectionHeader {
        Layout.fillWidth: true
        title: L10n.homeQuickTools
        trailing: ZButton {
            variant: "text"
            text: L10n.homeSeeAll
            Accessible.name: L10n.homeSeeAllOf(L10n.homeQuickTools)
            onClicked: AppRouter.go("/tools")
        }
    }
    MessageText {
        objectName: "quickToolsNoMatch"
        visible: section.tools.length === 0
        Layout.fillWidth: true
        text: L10n.noSearchResults
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySmallSize
    }
    Flow {
        id: flow
        objectName: "quickToolsGrid"
        visible: section.tools.length > 0
        Layout.fillWidth: true
        readonly property int columns: section.controller.toolColumns(section.wide, width)
        readonly property real tileWidth: section.controller.tileWidth(width, columns)
        spacing: 12
        // One Tab stop; the arrows move the focus from tile to tile and
        // Enter or Space opens the tool.
        FocusGroup.current: 0
        // A reader names the group as the focus comes into it.
        Accessible.role: Accessible.Grouping
        Accessible.name: L10n.homeQuickTools
        Repeater {
            model: section.tools
            delegate: ToolTile {
                required property var modelData
                width: flow.tileWidth
                height: section.wide ? 148 : 108
                iconName: modelData.icon
                color: modelData.color
                title: modelData.title
                subtitle: section.wide ? modelData.subtitle : ""
                compact: !section.wide
                newLabel: modelData.isNew ? L10n.newLabel : ""
                onTapAction: function() { ToolCatalog.open(modelData, section.homeView) }
            }
        }
    }
}
