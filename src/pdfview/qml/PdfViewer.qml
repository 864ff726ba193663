import QtQuick
import Zuvo

// The document view with its per-page overlays and the error banner.
// pageOverlay delegates get `page` (1-based) and `pageRect` (on screen).
Item {
    id: root

    property alias view: view
    property alias path: view.path
    property alias bytesFrom: view.bytesFrom
    property alias bytesProperty: view.bytesProperty
    property alias sourceName: view.sourceName
    property alias identity: view.identity
    property alias controller: view.controller
    property Component pageOverlay
    property Component errorBanner

    PdfView {
        id: view
        objectName: "pdfView"
        anchors.fill: parent
        // Read out as the document; its pages move with the arrow keys.
        Accessible.role: Accessible.Document
        Accessible.name: view.sourceName
    }

    Item {
        anchors.fill: parent
        clip: true
        visible: root.pageOverlay !== null

        Repeater {
            model: root.pageOverlay ? view.pageOverlays : null
            delegate: Loader {
                required property int page
                required property rect pageRect
                x: pageRect.x
                y: pageRect.y
                width: pageRect.width
                height: pageRect.height
                sourceComponent: root.pageOverlay
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: view.status === PdfView.Error && root.errorBanner !== null
        sourceComponent: root.errorBanner
    }
}
