import QtQuick
import QtQuick.Controls
import Zuvo

// One thumbnail per page, built as the column scrolls; a tap, or Enter or
// Space on one reached from the keyboard, goes there. The column is one Tab
// stop, the page shown; the arrow keys walk the thumbnails.
// It does not follow the current page while the pages scroll, only a jump
// or a new size.
ListView {
    id: list
    objectName: "deskThumbnails"
    required property ViewerController viewer
    readonly property var sizes: viewer.pageCount > 0 ? viewer.pdfController.pageSizes : []
    clip: true
    spacing: 10
    topMargin: 10
    bottomMargin: 10
    boundsBehavior: Flickable.StopAtBounds
    model: sizes.length
    ScrollBar.vertical: ScrollBar {}
    FocusGroup.current: viewer.currentPage - 1

    Connections {
        target: list.viewer
        function onPageJumped(page) { list.positionViewAtIndex(page - 1, ListView.Contain) }
    }
    // Built anew (back from the narrow layout) or resized, the column starts
    // over or every thumbnail moves: the page shown comes back into view.
    function showCurrent() {
        if (count > 0)
            positionViewAtIndex(Math.min(viewer.currentPage, count) - 1, ListView.Contain)
    }
    onWidthChanged: Qt.callLater(showCurrent)
    onHeightChanged: Qt.callLater(showCurrent)
    onCountChanged: Qt.callLater(showCurrent)

    delegate: Column {
        id: item
        required property int index
        readonly property int page: index + 1
        readonly property bool current: page === list.viewer.currentPage
        readonly property size pageSize: list.sizes[index]
        width: list.width
        spacing: 6

        // A button for the keyboard and screen readers: the keys reach it, it
        // reads "Page n", and Enter or Space goes there as a click does.
        AbstractButton {
            id: thumb
            objectName: "deskThumbButton-" + item.page
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property real boxWidth: list.width - 48
            width: boxWidth + 8
            height: boxWidth * item.pageSize.height / Math.max(1, item.pageSize.width) + 8
            // Not on press: a drag scrolls the column and leaves the focus
            // where it was; a click gives it the focus (the group's rule).
            focusPolicy: Qt.TabFocus
            // languageCode: read again in a new language.
            Accessible.name: L10n.languageCode ? L10n.ocrPage(item.page) : ""
            onClicked: list.viewer.goToPage(item.page)
            HoverHandler { cursorShape: Qt.PointingHandCursor }

            background: Rectangle {
                objectName: "deskThumbFrame-" + item.page
                radius: 6
                color: "transparent"
                border.width: 2
                border.color: item.current ? AppTheme.colors.primary : "transparent"

                // A soft shadow under the page: black at 12 %, 2 px down.
                Rectangle {
                    x: 4 - 1
                    y: 4 + 2 - 1
                    width: parent.width - 8 + 2
                    height: parent.height - 8 + 2
                    radius: 3
                    color: Qt.rgba(0, 0, 0, 0.06)
                }
                Rectangle {
                    x: 4
                    y: 4 + 1
                    width: parent.width - 8
                    height: parent.height - 8
                    radius: 2
                    color: Qt.rgba(0, 0, 0, 0.08)
                }
                Rectangle {
                    x: 4
                    y: 4
                    width: parent.width - 8
                    height: parent.height - 8
                    color: "white"
                    PdfThumbnail {
                        objectName: "deskThumb-" + item.page
                        anchors.fill: parent
                        path: list.viewer.sourcePath
                        bytesFrom: list.viewer
                        bytesProperty: "sourceBytes"
                        sourceName: list.viewer.displayName
                        page: item.page
                        dpiCap: 96
                    }
                }
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: number.implicitWidth + 14
            height: number.implicitHeight + 4
            radius: height / 2
            color: item.current ? AppTheme.colors.primary : "transparent"
            Text {
                id: number
                anchors.centerIn: parent
                text: item.page
                color: item.current ? "white" : AppTheme.colors.textMuted
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }
}
