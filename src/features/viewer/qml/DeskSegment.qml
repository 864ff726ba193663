import QtQuick
import QtQuick.Controls
import Zuvo

// A small square with an icon; the label shows only as its tooltip.
AbstractButton {
    id: seg
    property string glyph
    property string label
    property bool selected: false
    implicitWidth: 34
    implicitHeight: 34
    Accessible.name: label
    Accessible.role: Accessible.Button
    Accessible.selected: selected
    ZToolTip { visible: seg.hovered; text: seg.label }
    background: Rectangle {
        radius: 8
        color: seg.selected ? AppTheme.colors.primarySoft
             : seg.hovered ? AppTheme.colors.surfaceAlt : "transparent"
    }
    contentItem: Icon {
        icon: seg.glyph
        size: 20
        color: seg.selected ? AppTheme.colors.accent : AppTheme.colors.textMuted
    }
}
