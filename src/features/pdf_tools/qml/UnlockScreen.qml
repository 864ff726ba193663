import QtQuick
import QtQuick.Layouts
import Zuvo

// "/unlock": the current password, then a copy without it.
Item {
    id: screen
    objectName: "unlockScreen"
    property var route

    UnlockController { id: unlock; objectName: "toolState"; view: screen }

    DedicatedToolScreen {
        anchors.fill: parent
        controller: unlock
        titleA: L10n.unlockTitleA
        titleB: L10n.unlockTitleB
        subtitle: L10n.unlockSubtitle
        accent: "#C77A0B"
        actionLabel: L10n.unlockAction
        actionIcon: "lock_open"
        action: function() { unlock.unlock() }
        content: OptionCard {
            PasswordField {
                objectName: "unlockPassword"
                visible: unlock.passwordProtected
                Layout.fillWidth: true
                label: L10n.unlockPassword
                text: unlock.password
                revealed: unlock.showPassword
                error: unlock.wrongPassword ? L10n.unlockWrongPassword : ""
                busy: unlock.busy
                onEdited: function(text) { unlock.password = text }
                onToggleEye: unlock.showPassword = !unlock.showPassword
                onAccepted: unlock.unlock()
            }
            Text {
                visible: unlock.passwordProtected
                Layout.fillWidth: true
                text: L10n.unlockLocalNote
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                wrapMode: Text.Wrap
            }
            RowLayout {
                objectName: "unlockNoPassword"
                visible: !unlock.passwordProtected
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    icon: "check_circle"
                    size: 20
                    color: AppTheme.colors.success
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.unlockNoPassword
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySize
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
