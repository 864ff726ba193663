import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The frame around every shell page: sidebar and top bar on wide windows,
// app bar and floating bottom bar on narrow ones, chosen afresh as the
// window crosses 900 logical pixels.
Item {
    id: shell
    objectName: "appShell"
    property var route
    readonly property bool wide: UiMetrics.wide
    readonly property string location: AppRouter.path

    Sidebar {
        id: sidebar
        visible: shell.wide
        height: parent.height
        location: shell.location
        view: shell
    }
    TopBar {
        id: topBar
        visible: shell.wide
        x: sidebar.width
        width: parent.width - x
        // The box goes with the wide layout: a narrow one starts afresh.
        showSearch: shell.wide && ShellNav.searchShown(shell.location)
    }

    // Narrow app bar: logo and wordmark, then the settings button.
    Item {
        id: appBar
        objectName: "narrowAppBar"
        visible: !shell.wide
        width: parent.width
        height: 56
        Rectangle { anchors.fill: parent; color: AppTheme.colors.background }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            spacing: 8
            ZuvoLogo { size: 32 }
            ZuvoWordmark {
                Layout.preferredHeight: 24
                Layout.maximumWidth: Math.max(0, appBar.width - 140)
                height: 24
                Layout.preferredWidth: Math.min(Layout.maximumWidth, implicitWidth)
            }
            Item { Layout.fillWidth: true }
            AccountButton { compact: true }
            ToolButton {
                objectName: "narrowSettingsButton"
                TourAnchor.target: visible ? TourTargets.settings : null
                contentItem: Icon { icon: "settings"; size: 24 }
                background: Rectangle { radius: 20; color: parent.hovered ? AppTheme.colors.surfaceVariant : "transparent" }
                Accessible.name: L10n.navSettings
                ZToolTip { visible: parent.hovered; text: L10n.navSettings }
                onClicked: AppRouter.push("/settings")
            }
        }
    }

    RouterView {
        id: pages
        x: shell.wide ? sidebar.width : 0
        y: shell.wide ? topBar.height : appBar.height
        width: parent.width - x
        height: parent.height - y
        stack: shell.route ? shell.route.shellPages : null
    }

    FloatingBar {
        id: floatingBar
        visible: !shell.wide
        x: 12
        width: parent.width - 24
        y: parent.height - 66 - 12
        location: shell.location
        onAddRequested: addSheet.createObject(shell).open()
    }
    Component {
        id: addSheet
        AddSheet {
            parent: Overlay.overlay
            shellView: shell
            onClosed: destroy()
        }
    }

    // The viewer has its own Ctrl+O: this one only while a shell page is on top.
    Shortcut {
        sequences: ["Ctrl+O", "Meta+O"]
        enabled: shell.wide && shell.visible && ShellNav.isShellLocation(shell.location) && !GuidedTour.showing
        onActivated: OpenActions.pickAndOpenPdf(shell)
    }
}
