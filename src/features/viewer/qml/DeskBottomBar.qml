import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// Panels, page moves and the page field, layouts, zoom and full screen.
Rectangle {
    id: bar
    objectName: "deskBottomBar"
    required property ViewerController viewer
    implicitHeight: 48
    color: AppTheme.colors.surface

    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.colors.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 4

        DeskSegment {
            objectName: "deskPagesSegment"
            glyph: "grid_view"
            label: L10n.deskPages
            selected: bar.viewer.leftPanelOpen && bar.viewer.leftTab === 0
            onClicked: bar.viewer.toggleLeftTab(0)
        }
        DeskSegment {
            objectName: "deskBookmarksSegment"
            glyph: "bookmark"
            label: L10n.deskBookmarks
            selected: bar.viewer.leftPanelOpen && bar.viewer.leftTab === 1
            onClicked: bar.viewer.toggleLeftTab(1)
        }
        Item { Layout.fillWidth: true }

        ToolButton {
            objectName: "deskPreviousPage"
            enabled: bar.viewer.currentPage >= 2
            opacity: enabled ? 1 : 0.4
            contentItem: Icon { icon: "chevron_left"; size: 22 }
            Accessible.name: L10n.viewerPreviousPage
            ZToolTip { visible: parent.hovered; text: L10n.viewerPreviousPage }
            onClicked: bar.viewer.goToPage(bar.viewer.currentPage - 1)
        }
        TextField {
            objectName: "deskPageField"
            Accessible.name: L10n.viewerPageNumber
            Layout.preferredWidth: 52
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            text: bar.viewer.pageText
            color: AppTheme.colors.text
            font.pixelSize: 13
            topPadding: 6
            bottomPadding: 6
            background: Rectangle {
                radius: 8
                color: AppTheme.colors.background
                border.color: parent.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
            }
            onAccepted: bar.viewer.goToPageText(text)
        }
        Text {
            objectName: "deskPageTotal"
            text: "/ " + (bar.viewer.pageCount > 0 ? bar.viewer.pageCount : "–")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.textMuted
            font.pixelSize: 13
        }
        ToolButton {
            objectName: "deskNextPage"
            enabled: bar.viewer.currentPage < bar.viewer.pageCount
            opacity: enabled ? 1 : 0.4
            contentItem: Icon { icon: "chevron_right"; size: 22 }
            Accessible.name: L10n.viewerNextPage
            ZToolTip { visible: parent.hovered; text: L10n.viewerNextPage }
            onClicked: bar.viewer.goToPage(bar.viewer.currentPage + 1)
        }
        Item { implicitWidth: 12 }
        DeskSegment {
            objectName: "deskLayout0"
            glyph: "view_agenda"
            label: L10n.deskContinuous
            selected: bar.viewer.layoutMode === 0
            onClicked: bar.viewer.chooseLayoutMode(0)
        }
        DeskSegment {
            objectName: "deskLayout1"
            glyph: "menu_book"
            label: L10n.deskTwoPages
            selected: bar.viewer.layoutMode === 1
            onClicked: bar.viewer.chooseLayoutMode(1)
        }
        DeskSegment {
            objectName: "deskLayout2"
            glyph: "view_column"
            label: L10n.deskHorizontal
            selected: bar.viewer.layoutMode === 2
            onClicked: bar.viewer.chooseLayoutMode(2)
        }
        Item { Layout.fillWidth: true }

        ToolButton {
            objectName: "deskZoomOut"
            contentItem: Icon { icon: "remove"; size: 20 }
            Accessible.name: L10n.deskZoomOut
            ZToolTip { visible: parent.hovered; text: L10n.deskZoomOut }
            onClicked: bar.viewer.zoomBy(false)
        }
        Slider {
            id: zoom
            objectName: "deskZoomSlider"
            Accessible.name: L10n.deskZoom
            Layout.preferredWidth: 150
            from: 25
            to: 400
            stepSize: 5 // a key moves the zoom by 5 %
            value: bar.viewer.zoomSliderValue(bar.viewer.zoomPercent)
            // Only the user's moves zoom: the value also follows the view.
            onMoved: bar.viewer.setZoomPercent(value)
            background: Rectangle {
                x: zoom.leftPadding
                y: zoom.topPadding + zoom.availableHeight / 2 - height / 2
                width: zoom.availableWidth
                height: 4
                radius: 2
                color: AppTheme.colors.border
                Rectangle {
                    width: zoom.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: AppTheme.colors.primary
                }
            }
            handle: Rectangle {
                x: zoom.leftPadding + zoom.visualPosition * (zoom.availableWidth - width)
                y: zoom.topPadding + zoom.availableHeight / 2 - height / 2
                width: 16
                height: 16
                radius: 8
                color: AppTheme.colors.primary
                border.color: AppTheme.colors.surface
                border.width: 2
            }
        }
        ToolButton {
            objectName: "deskZoomIn"
            contentItem: Icon { icon: "add"; size: 20 }
            Accessible.name: L10n.deskZoomIn
            ZToolTip { visible: parent.hovered; text: L10n.deskZoomIn }
            onClicked: bar.viewer.zoomBy(true)
        }
        Text {
            objectName: "deskZoomPercent"
            Layout.preferredWidth: 48
            horizontalAlignment: Text.AlignHCenter
            text: Math.round(zoom.value) + "%"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: AppTheme.colors.text
            font.pixelSize: 13
            font.weight: Font.Medium
        }
        ToolButton {
            objectName: "deskFullScreen"
            contentItem: Icon { icon: "fullscreen"; size: 22 }
            Accessible.name: L10n.deskFullScreen
            ZToolTip { visible: parent.hovered; text: L10n.deskFullScreen }
            onClicked: bar.viewer.fullScreen = true
        }
    }
}
