import QtQuick
import Zuvo

// The build's version; pointing at it tells the build number too.
Item {
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight
    Text {
        id: label
        objectName: "versionTagText"
        anchors.centerIn: parent
        text: "v" + UiKit.version
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.labelSmallSize
        font.weight: Font.DemiBold
    }
    HoverHandler { id: hover }
    ZToolTip {
        visible: hover.hovered
        text: L10n.versionTooltip(UiKit.version, String(UiKit.buildNumber))
    }
}
