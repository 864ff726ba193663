import QtQuick
import QtQuick.Layouts
import Zuvo

// The first matching recent files in a card, with a way to all of them.
ColumnLayout {
    id: section
    property var rows: []
    property string emptyText
    property bool wide: true
    spacing: 12

    SectionHeader {
        Layout.fillWidth: true
        title: L10n.homeRecentFiles
        trailing: ZButton {
            objectName: "homeRecentSeeAll"
            variant: "text"
            text: L10n.homeSeeAll
            Accessible.name: L10n.homeSeeAllOf(L10n.homeRecentFiles)
            onClicked: AppRouter.go("/files")
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Math.max(section.wide ? 440 : 0, list.implicitHeight)
        color: AppTheme.colors.surface
        border.color: AppTheme.colors.border
        radius: 16
        clip: true
        RecentList {
            id: list
            objectName: "homeRecentList"
            width: parent.width
            rows: section.rows
            emptyText: section.emptyText
        }
    }
}
