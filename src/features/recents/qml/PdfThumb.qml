import QtQuick
import Zuvo

// Page 1 of the file at `path`, or the PDF badge when there is no file or it
// cannot be opened.
Item {
    id: thumb
    property string path
    readonly property bool exists: RecentRows.fileExists(path)
    implicitWidth: width
    implicitHeight: height

    PdfBadge {
        objectName: "thumbBadge"
        visible: !thumb.exists || page.status === PdfThumbnail.Error
        size: thumb.width
        anchors.centerIn: parent
    }
    Rectangle {
        visible: thumb.exists && page.status !== PdfThumbnail.Error
        anchors.fill: parent
        color: "white"
        radius: 6
        clip: true
        Skeleton {
            anchors.fill: parent
            visible: page.status === PdfThumbnail.Loading || page.status === PdfThumbnail.Empty
        }
        PdfThumbnail {
            id: page
            objectName: "thumbPage"
            anchors.fill: parent
            path: thumb.exists ? thumb.path : ""
            dpiCap: RecentRows.thumbDpiCap(thumb.width)
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.color: AppTheme.colors.border
        }
    }
}
