import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The wide shell's left column: header, main and PDF-tool entries, settings.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    property string location
    property Item view
    width: 248
    color: AppTheme.colors.surface

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: AppTheme.colors.border
    }

    // One Tab stop, the entry of the page shown; the arrows, Home and End
    // walk the entries, Enter or Space opens one. Members in order: the
    // header, the main and tool entries, the account row, Settings.
    ColumnLayout {
        objectName: "sidebarGroup"
        anchors.fill: parent
        anchors.rightMargin: 1
        spacing: 0
        // Home goes to the first entry; the header above it is reached by Up.
        FocusGroup.first: 1
        FocusGroup.current: {
            const entries = ShellNav.mainItems.concat(ShellNav.toolItems)
            for (let i = 0; i < entries.length; ++i)
                if (ShellNav.sidebarSelected(entries[i].route, sidebar.location))
                    return 1 + i
            if (ShellNav.sidebarSelected(ShellNav.settingsItem.route, sidebar.location))
                return entries.length + 2
            return -1
        }

        ItemDelegate {
            focusPolicy: Qt.StrongFocus // reached by Tab like every control
            objectName: "sidebarHeader"
            Accessible.name: L10n.appTitle + ". " + L10n.navHome
            Layout.fillWidth: true
            padding: 16
            background: null
            onClicked: AppRouter.go("/")
            contentItem: RowLayout {
                spacing: 10
                ZuvoLogo { size: 48 }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    ZuvoWordmark {
                        height: 26
                        Layout.preferredHeight: 26
                        Layout.preferredWidth: Math.min(implicitWidth, 150)
                    }
                    Text {
                        Layout.fillWidth: true
                        text: L10n.shellTagline
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.colors.textFaint
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Flickable {
            id: entries
            objectName: "sidebarEntries"
            TourAnchor.target: visible ? TourTargets.menu : null // the bottom bar has it on narrow windows
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: list.implicitHeight + 16
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: list
                x: 12
                width: entries.width - 24
                spacing: 2
                Repeater {
                    model: ShellNav.mainItems
                    delegate: SidebarTile {
                        required property var modelData
                        objectName: "sidebar_" + modelData.label
                        Layout.fillWidth: true
                        item: modelData
                        location: sidebar.location
                        onActivated: ShellNav.activate(modelData, sidebar.view)
                    }
                }
                Text {
                    Layout.topMargin: 14
                    Layout.bottomMargin: 6
                    Layout.leftMargin: 12
                    text: L10n.navPdfTools
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.textFaint
                    font.pixelSize: AppTheme.labelSmallSize
                    font.weight: Font.DemiBold
                }
                Repeater {
                    model: ShellNav.toolItems
                    delegate: SidebarTile {
                        required property var modelData
                        objectName: "sidebar_" + modelData.label
                        Layout.fillWidth: true
                        item: modelData
                        location: sidebar.location
                        onActivated: ShellNav.activate(modelData, sidebar.view)
                    }
                }
            }
        }

        SidebarProfile {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: -6
        }
        SidebarTile {
            objectName: "sidebarSettings"
            TourAnchor.target: visible ? TourTargets.settings : null
            Layout.fillWidth: true
            Layout.margins: 12
            item: ShellNav.settingsItem
            location: sidebar.location
            onActivated: ShellNav.activate(item, sidebar.view)
        }
    }
}
