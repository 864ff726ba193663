import QtQuick
import Zuvo

// A tool's icon: its picture when the icon table has one (unless `noArt`),
// otherwise the icon in a tinted rounded square.
ToolArt {
    property bool noArt: false
    art: ""
    byIcon: !noArt
}
