import QtQuick
import QtQuick.Layouts
import Zuvo

// The wide shell's top row: open documents (3 shares), the search box
// (5 shares) or its space, one empty share, then the version tag and the
// account button at the right end.
Item {
    id: bar
    objectName: "topBar"
    property bool showSearch: true
    implicitHeight: 68

    readonly property real free: width - 32 - tag.width - 16 - (account.visible ? account.width + 12 : 0)
    readonly property real share: Math.max(0, free) / 9

    Item {
        id: left
        objectName: "topBarStripArea"
        x: 16
        width: bar.share * 3
        height: parent.height
        OpenDocsStrip {
            room: parent.width
            width: Math.min(implicitWidth, parent.width)
            height: implicitHeight
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Item {
        id: middle
        objectName: "topBarSearchArea"
        x: left.x + left.width
        width: bar.share * 5
        height: parent.height
        Loader {
            active: bar.showSearch
            anchors.centerIn: parent
            width: Math.min(560, parent.width)
            sourceComponent: SharedSearchField {
                objectName: "shellSearch"
                pill: true
                iconColor: AppTheme.colors.accent
            }
        }
    }
    VersionTag {
        id: tag
        objectName: "versionTag"
        x: middle.x + middle.width + bar.share + 16
        anchors.verticalCenter: parent.verticalCenter
    }
    AccountButton {
        id: account
        x: tag.x + tag.width + 12
        anchors.verticalCenter: parent.verticalCenter
    }
}
