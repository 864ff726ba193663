import QtQuick
import Zuvo

// One glyph of the icon font; `icon` is "glyph:style".
Text {
    property string icon
    property real size: 24
    text: UiKit.glyph(icon)
    font.family: "Material Icons"
    font.pixelSize: size
    color: AppTheme.colors.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
