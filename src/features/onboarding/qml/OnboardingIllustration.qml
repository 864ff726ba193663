import QtQuick
import Zuvo

// The picture of a first-run page.
Item {
    id: art
    property int page: 0

    FadeSlideIn {
        offset: 18
        anchors.centerIn: parent
        width: art.page === 0 ? 150 : art.page === 1 ? 2 * 64 + 16 : 140
        height: art.page === 0 ? 150 : art.page === 1 ? 2 * 64 + 16 : 140
        ZuvoLogo { visible: art.page === 0; size: 150 }
        Flow {
            visible: art.page === 1
            width: 2 * 64 + 16
            spacing: 16
            Repeater {
                model: [["call_merge", "#7A55E0"], ["call_split", "#E0603F"], ["view_module", "#2F6FEB"],
                        ["image", "#0F8E86"]]
                delegate: ToolIcon {
                    required property var modelData
                    icon: modelData[0]
                    color: modelData[1]
                    size: 64
                }
            }
        }
        Rectangle {
            visible: art.page === 2
            width: 140
            height: 140
            radius: 70
            color: Qt.alpha(AppTheme.colors.success, 0.12)
            Icon { anchors.centerIn: parent; icon: "lock"; size: 72; color: AppTheme.colors.success }
        }
    }
}
