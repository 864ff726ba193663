import QtQuick
import QtQuick.Layouts
import Zuvo

// "/protect": a password, its repetition and the resolution of the page pictures.
Item {
    id: screen
    objectName: "protectScreen"
    property var route

    ProtectController { id: protect; objectName: "toolState"; view: screen }

    DedicatedToolScreen {
        anchors.fill: parent
        controller: protect
        titleA: L10n.protectTitleA
        titleB: L10n.protectTitleB
        subtitle: L10n.protectSubtitle
        accent: "#C77A0B"
        actionLabel: L10n.protectAction
        actionIcon: "lock"
        content: OptionCard {
            PasswordField {
                objectName: "protectPassword"
                Layout.fillWidth: true
                label: L10n.protectPassword
                text: protect.password
                revealed: protect.showPassword
                busy: protect.busy
                onEdited: function(text) { protect.password = text }
                onToggleEye: protect.showPassword = !protect.showPassword
            }
            PasswordField {
                objectName: "protectRepeat"
                Layout.fillWidth: true
                label: L10n.protectRepeat
                text: protect.repeatedPassword
                revealed: protect.showPassword
                eye: false
                error: protect.error
                busy: protect.busy
                onEdited: function(text) { protect.repeatedPassword = text }
            }
            ChoiceWrap {
                Layout.fillWidth: true
                Layout.topMargin: 4
                enabled: !protect.busy
                opacity: enabled ? 1 : 0.6
                selected: protect.highResolution
                options: [{ value: false, label: L10n.protectStandard }, { value: true, label: L10n.protectHigh }]
                onSelect: function(value) { protect.highResolution = value }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    icon: "info"
                    size: 18
                    color: AppTheme.colors.warning
                }
                MessageText {
                    objectName: "protectImagesNote"
                    Layout.fillWidth: true
                    text: L10n.protectImagesNote
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
            MessageText {
                Layout.fillWidth: true
                text: L10n.protectForgetNote
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.labelSmallSize
                wrapMode: Text.Wrap
            }
        }
    }
}
