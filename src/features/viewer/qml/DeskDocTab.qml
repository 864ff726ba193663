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
    // The most the strip gives each tab.
    property real widthCap: 280
    signal opened()
    signal closed()

    width: Math.min(280, row.implicitWidth + 20, widthCap)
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
            Layout.fillWidth: true
            Layout.maximumWidth: 280 - 20 - 20 - 16 - 16
            text: tab.document.name
            color: AppTheme.colors.text
            font.pixelSize: 13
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
