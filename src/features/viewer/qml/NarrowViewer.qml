import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The phone-style viewer: app bar, pages with a page indicator, tool strip
// and page bar. The screen puts its document view into `pagesArea`.
ColumnLayout {
    id: narrow
    required property ViewerController viewer
    property alias pagesArea: pagesArea
    spacing: 0

    Connections {
        target: narrow.viewer
        function onSearchFocusRequested() { Qt.callLater(searchField.focusField) }
    }

    Rectangle {
        objectName: "viewerAppBar"
        Layout.fillWidth: true
        implicitHeight: 56
        color: AppTheme.colors.surface

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 4

            ToolButton {
                objectName: "viewerBack"
                KeyboardFocus.discards: true
                contentItem: Icon { icon: "arrow_back"; size: 24 }
                Accessible.name: L10n.closeDocument
                ZToolTip { visible: parent.hovered; text: L10n.closeDocument }
                onClicked: narrow.viewer.close()
            }
            Text {
                objectName: "viewerTitle"
                Layout.fillWidth: true
                visible: !narrow.viewer.searchOpen
                text: narrow.viewer.displayName
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ViewerSearchField {
                id: searchField
                Layout.fillWidth: true
                visible: narrow.viewer.searchOpen
                viewer: narrow.viewer
            }
            ToolButton {
                objectName: "viewerSearchToggle"
                contentItem: Icon { icon: narrow.viewer.searchOpen ? "search_off" : "search"; size: 24 }
                Accessible.name: L10n.viewerSearchHint
                ZToolTip { visible: parent.hovered; text: L10n.viewerSearchHint }
                onClicked: narrow.viewer.toggleSearch()
            }
            ToolButton {
                objectName: "viewerFitPage"
                contentItem: Icon { icon: "fit_screen"; size: 24 }
                Accessible.name: L10n.viewerFitPage
                ZToolTip { visible: parent.hovered; text: L10n.viewerFitPage }
                onClicked: narrow.viewer.fitPage()
            }
            ToolButton {
                id: more
                objectName: "viewerMore"
                contentItem: Icon { icon: "more_vert"; size: 24 }
                Accessible.name: L10n.viewerMoreOptions
                ZToolTip { visible: parent.hovered && !moreMenu.visible; text: L10n.viewerMoreOptions }
                onClicked: moreMenu.open()

                ZMenu {
                    id: moreMenu
                    title: L10n.viewerMoreOptions
                    y: more.height
                    MenuItem {
                        height: 48
                        text: L10n.viewerShareFile
                        onTriggered: narrow.viewer.requestFileAction("share")
                    }
                    MenuItem {
                        height: 48
                        text: L10n.viewerPrint
                        onTriggered: narrow.viewer.requestFileAction("print")
                    }
                    MenuItem {
                        height: 48
                        text: L10n.viewerSaveAs
                        onTriggered: narrow.viewer.requestFileAction("saveCopy")
                    }
                }
            }
        }
    }

    FormBand { Layout.fillWidth: true; viewer: narrow.viewer }

    Item {
        id: pagesArea
        objectName: "viewerPagesArea"
        Layout.fillWidth: true
        Layout.fillHeight: true

        Rectangle {
            objectName: "viewerPageIndicator"
            z: 2
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: indicatorText.implicitWidth + 28
            height: indicatorText.implicitHeight + 12
            radius: 20
            color: Qt.rgba(0, 0, 0, 0.7)
            opacity: narrow.viewer.indicatorVisible && narrow.viewer.pageCount > 0 ? 1 : 0
            Behavior on opacity {
                enabled: !UiMetrics.reduceMotion
                NumberAnimation { duration: 180 }
            }

            Text {
                id: indicatorText
                anchors.centerIn: parent
                text: narrow.viewer.currentPage + " / " + narrow.viewer.pageCount
                color: "white"
                font.pixelSize: 13
                font.weight: Font.Medium
            }
        }
    }

    ViewerToolStrip {
        Layout.fillWidth: true
        viewer: narrow.viewer
    }

    Rectangle {
        objectName: "viewerPageBar"
        Layout.fillWidth: true
        implicitHeight: 52
        color: AppTheme.colors.surface

        Row {
            anchors.centerIn: parent
            spacing: 4

            ToolButton {
                objectName: "viewerPreviousPage"
                anchors.verticalCenter: parent.verticalCenter
                enabled: narrow.viewer.currentPage >= 2
                opacity: enabled ? 1 : 0.4
                contentItem: Icon { icon: "chevron_left"; size: 24 }
                Accessible.name: L10n.viewerPreviousPage
                ZToolTip { visible: parent.hovered; text: L10n.viewerPreviousPage }
                onClicked: narrow.viewer.goToPage(narrow.viewer.currentPage - 1)
            }
            Text {
                objectName: "viewerPageLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(140, implicitWidth)
                horizontalAlignment: Text.AlignHCenter
                text: narrow.viewer.pageCount > 0
                      ? L10n.viewerPageOf(narrow.viewer.currentPage, narrow.viewer.pageCount) : ""
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.bodySize
                font.weight: Font.Medium
            }
            ToolButton {
                objectName: "viewerNextPage"
                anchors.verticalCenter: parent.verticalCenter
                enabled: narrow.viewer.currentPage < narrow.viewer.pageCount
                opacity: enabled ? 1 : 0.4
                contentItem: Icon { icon: "chevron_right"; size: 24 }
                Accessible.name: L10n.viewerNextPage
                ZToolTip { visible: parent.hovered; text: L10n.viewerNextPage }
                onClicked: narrow.viewer.goToPage(narrow.viewer.currentPage + 1)
            }
        }
    }
}
