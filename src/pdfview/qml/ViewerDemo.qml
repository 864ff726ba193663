import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Zuvo

// A page to try the viewer component on a real document: layouts, zoom,
// jumps, search, thumbnails and the outline.
Rectangle {
    id: demo
    property string documentPath
    color: AppTheme.colors.background

    PdfViewerController { id: controller }
    PdfTextSearcher {
        id: searcher
        objectName: "demoSearcher"
        controller: controller
    }

    // Presses the demo's buttons: for screenshots from the command line.
    function apply(twoColumns, search, zoomUps) {
        if (twoColumns)
            viewer.view.customLayout = twoColumnLayout(controller.pageSizes, 14)
        for (let i = 0; i < zoomUps; ++i)
            controller.zoomUp()
        if (search)
            searchField.text = search
    }

    // Two pages a row, left-aligned, each centred in its row's height.
    function twoColumnLayout(sizes, m) {
        const rects = []
        let y = m, widest = 0
        for (let i = 0; i < sizes.length; i += 2) {
            const l = sizes[i], r = i + 1 < sizes.length ? sizes[i + 1] : null
            const rowH = Math.max(l.height, r ? r.height : 0)
            rects.push(Qt.rect(m, y + (rowH - l.height) / 2, l.width, l.height))
            let right = m + l.width
            if (r) {
                rects.push(Qt.rect(right + m, y + (rowH - r.height) / 2, r.width, r.height))
                right += m + r.width
            }
            widest = Math.max(widest, right + m)
            y += rowH + m
        }
        return { pages: rects, size: Qt.size(widest, y) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 8
            Button { text: "Continuous"; onClicked: viewer.view.customLayout = undefined }
            Button {
                objectName: "twoColumnsButton"
                text: "Two columns"
                onClicked: viewer.view.customLayout = demo.twoColumnLayout(controller.pageSizes, 14)
            }
            Button { text: "−"; onClicked: controller.zoomDown() }
            Label {
                text: controller.coverScale > 0 ? Math.round(controller.currentZoom / controller.coverScale * 100) + " %" : "100 %"
                Layout.preferredWidth: 56
                horizontalAlignment: Text.AlignHCenter
            }
            Button { text: "+"; onClicked: controller.zoomUp() }
            Button { text: "Fit width"; onClicked: controller.goToPosition(controller.fitWidthPosition(Math.max(1, viewer.view.currentPage))) }
            Button { text: "Fit page"; onClicked: controller.goToPosition(controller.fitPagePosition(Math.max(1, viewer.view.currentPage))) }
            SpinBox {
                id: pageBox
                from: 1; to: Math.max(1, controller.pageCount)
                editable: true
                onValueModified: controller.goToPage(value)
            }
            Label { text: "/ " + controller.pageCount }
            Item { Layout.fillWidth: true }
            TextField {
                id: searchField
                objectName: "demoSearchField"
                placeholderText: "Search in document"
                Layout.preferredWidth: 220
                onTextChanged: searcher.startTextSearch(text)
                onAccepted: searcher.goToNextMatch()
            }
            Label {
                text: searchField.text.trim() === "" ? ""
                    : searcher.searching ? "…"
                    : searcher.matchCount > 0 ? (searcher.currentIndex + 1) + " of " + searcher.matchCount
                    : "No matches"
            }
            Button { text: "▲"; enabled: searcher.matchCount > 0; onClicked: searcher.goToPreviousMatch() }
            Button { text: "▼"; enabled: searcher.matchCount > 0; onClicked: searcher.goToNextMatch() }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ListView {
                id: thumbnails
                Layout.preferredWidth: 150
                Layout.fillHeight: true
                clip: true
                model: controller.pageCount
                spacing: 8
                delegate: Column {
                    required property int index
                    width: thumbnails.width
                    PdfThumbnail {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 110; height: 140
                        path: demo.documentPath
                        page: index + 1
                        dpiCap: 96
                        TapHandler { onTapped: controller.goToPage(index + 1) }
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: index + 1
                        color: viewer.view.currentPage === index + 1 ? AppTheme.colors.primary : AppTheme.colors.textMuted
                    }
                }
            }

            PdfViewer {
                id: viewer
                objectName: "demoViewer"
                Layout.fillWidth: true
                Layout.fillHeight: true
                path: demo.documentPath
                controller: controller
                view.margin: 14
                view.backgroundColor: AppTheme.colors.surfaceAlt
                view.onPageChanged: (page) => pageBox.value = page
                view.onViewerReady: controller.goToPosition(controller.fitWidthPosition(1))
                errorBanner: Rectangle {
                    color: AppTheme.colors.surfaceAlt
                    Label { anchors.centerIn: parent; text: "This PDF could not be opened." }
                }
            }

            ListView {
                Layout.preferredWidth: 200
                Layout.fillHeight: true
                clip: true
                model: controller.outline
                delegate: ItemDelegate {
                    required property var modelData
                    width: ListView.view.width
                    text: modelData.title + (modelData.page > 0 ? "  · " + modelData.page : "")
                    onClicked: if (modelData.page > 0) controller.goToPage(modelData.page)
                }
            }
        }
    }
}
