import QtQuick
import QtQuick.Layouts
import Zuvo

// The card with the tool's status, its one action and the privacy note.
// While busy the button reads `busyLabel` ("Converting..." unless the screen
// says what it does) and does nothing; without an action it is disabled.
// A screen reader is told the work in those words and the `detail` line,
// and a stop once the screen says its run was `stopped`.
Rectangle {
    id: panel
    property string status
    property string detail
    property string actionLabel
    property var onAction: null
    property bool busy: false
    property string busyLabel: L10n.toolConverting
    property Component extra: null
    property string actionIcon: "check"
    property bool stopped: false

    implicitHeight: column.implicitHeight + 40
    radius: 16
    color: AppTheme.colors.surface
    border.color: AppTheme.colors.border

    WorkAnnouncement {
        objectName: "workAnnouncement"
        busy: panel.busy
        startText: panel.busyLabel
        progressText: panel.detail
        stopped: panel.stopped
    }
    ColumnLayout {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 14

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "toolActionStatus"
                Layout.fillWidth: true
                text: panel.status
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.Medium
                elide: Text.ElideMiddle
            }
            Text {
                objectName: "toolActionDetail"
                Layout.fillWidth: true
                visible: panel.detail !== ""
                text: panel.detail
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                wrapMode: Text.Wrap
            }
            Loader {
                Layout.fillWidth: true
                active: panel.extra !== null
                visible: active
                sourceComponent: panel.extra
            }
        }
        PrimaryButton {
            objectName: "toolActionButton"
            Layout.fillWidth: true
            label: panel.busy ? panel.busyLabel : panel.actionLabel
            callback: panel.busy ? null : panel.onAction
            iconName: panel.actionIcon
            busy: panel.busy
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Icon {
                Layout.alignment: Qt.AlignTop
                icon: "lock_outline"
                size: 16
                color: AppTheme.colors.textMuted
            }
            Text {
                Layout.fillWidth: true
                text: L10n.homePrivacyText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                wrapMode: Text.Wrap
            }
        }
    }
}
