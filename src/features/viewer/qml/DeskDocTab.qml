import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// One document tab: badge, name and close mark; the current one is outlined.
AbstractButton {
    id: tab
    objectName: "deskTab-" + document.name
    required property var document
    required property bool current
    // The strip measures every tab, shown or not: it sets the name's size
    // and longest width, the width with the whole name, and the most it
    // gives each tab.
    required property int namePixels
    required property real maxName
    required property real naturalWidth
    property real widthCap: 280
    signal opened()
    signal closed()

    width: Math.min(280, naturalWidth, widthCap)
    Accessible.name: document.name
    Accessible.selected: current
    onClicked: if (!current) opened()

    background: Rectangle {
        radius: 10
        color: tab.current ? AppTheme.colors.background
             : tab.hovered ? Qt.alpha(AppTheme.colors.surfaceAlt, 0.8) : "transparent"
        border.width: tab.current ? 1.5 : 1
        border.color: tab.current ? AppTheme.colors.primary : AppTheme.colors.border
    }
    contentItem: RowLayout {
        id: row
        spacing: 8
        PdfBadge { size: 20 }
        Text {
            objectName: "deskTabName"
            Layout.fillWidth: true
            Layout.maximumWidth: tab.maxName
            text: tab.document.name
            color: AppTheme.colors.text
            font.pixelSize: tab.namePixels
            font.weight: tab.current ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        AbstractButton {
            objectName: "deskTabClose"
            implicitWidth: 20
            implicitHeight: 20
            Accessible.name: L10n.closeDocument + ": " + document.name
            contentItem: Icon { icon: "close"; size: 16; color: AppTheme.colors.textMuted }
            onClicked: tab.closed()
        }
    }
    leftPadding: 10
    rightPadding: 8
}
