import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "My account": opened by the account controls for the signed-in user; a
// click beside it closes it. Deleting asks first.
Item {
    id: host
    objectName: "profileDialogHost"

    Connections {
        target: Account
        function onProfileRequested(controller) {
            if (dialog.ctl)
                dialog.ctl.dispose()
            dialog.ctl = controller
            dialog.open()
        }
    }

    ZDialog {
        id: dialog
        objectName: "profileDialog"
        property ProfileDialogController ctl: null
        width: Math.min(400, (parent ? parent.width / scale : 400) - 32)
        padding: 22
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        heading: ctl && ctl.displayName !== "" ? ctl.displayName : L10n.accountMyAccount
        message: ctl ? ctl.email : ""
        initialFocus: entries.count > 0 ? entries.itemAt(0) : null
        background: Rectangle {
            color: AppTheme.colors.surface
            radius: 22
        }
        onClosed: {
            if (ctl)
                ctl.dispose()
            ctl = null
        }
        Connections {
            target: dialog.ctl
            function onCloseRequested() { dialog.close() }
        }

        contentItem: ColumnLayout {
            spacing: 10
            enabled: dialog.ctl !== null

            RowLayout {
                Layout.fillWidth: true
                spacing: 14
                AccountAvatar {
                    radius: 30
                    initials: dialog.ctl ? dialog.ctl.initials : "?"
                    photo: dialog.ctl ? dialog.ctl.photo : ""
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "profileTitle"
                        Layout.fillWidth: true
                        text: dialog.heading
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.titleMediumSize
                        font.bold: true
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: dialog.message
                        elide: Text.ElideRight
                        color: AppTheme.colors.textMuted
                        font.pixelSize: AppTheme.bodySmallSize
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.topMargin: 6; height: 1; color: AppTheme.colors.border }
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: L10n.profilePromo
                    wrapMode: Text.Wrap
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySize
                }
                ZSwitch {
                    objectName: "profilePromo"
                    checked: dialog.ctl !== null && dialog.ctl.promo === 1
                    enabled: dialog.ctl !== null && dialog.ctl.promo !== -1 && !dialog.ctl.busy
                    onToggled: dialog.ctl.setPromo(checked)
                    Accessible.name: L10n.profilePromo
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.colors.border }
            Repeater {
                id: entries
                model: [
                    { name: "profileSettingsEntry", icon: "settings", label: L10n.profileSettings, danger: false },
                    { name: "profilePrivacyEntry", icon: "privacy_tip", label: L10n.accountPrivacy, danger: false },
                    { name: "profileTermsEntry", icon: "description", label: L10n.accountTerms, danger: false },
                    { name: "profileSignOutEntry", icon: "logout", label: L10n.profileSignOut, danger: false },
                    { name: "profileDeleteEntry", icon: "delete_forever", label: L10n.profileDelete, danger: true }
                ]
                ItemDelegate {
                    id: entry
                    focusPolicy: Qt.StrongFocus // reached by Tab like every control
                    required property var modelData
                    required property int index
                    objectName: modelData.name
                    Layout.fillWidth: true
                    enabled: dialog.ctl !== null && !dialog.ctl.busy
                    leftPadding: 8
                    Accessible.name: modelData.label
                    background: Rectangle {
                        radius: 10
                        color: entry.hovered ? AppTheme.colors.surfaceVariant : "transparent"
                    }
                    contentItem: RowLayout {
                        spacing: 14
                        opacity: entry.enabled ? 1 : 0.5
                        Icon {
                            icon: entry.modelData.icon
                            size: 22
                            color: entry.modelData.danger ? AppTheme.colors.error : AppTheme.colors.textMuted
                        }
                        Text {
                            Layout.fillWidth: true
                            text: entry.modelData.label
                            color: entry.modelData.danger ? AppTheme.colors.error : AppTheme.colors.text
                            font.pixelSize: AppTheme.bodySize
                        }
                    }
                    onClicked: {
                        switch (index) {
                        case 0: dialog.ctl.openSettings(); break
                        case 1: Account.openPrivacy(); break
                        case 2: Account.openTerms(); break
                        case 3: dialog.ctl.signOut(); break
                        case 4: confirm.open(); break
                        }
                    }
                }
            }
            Text {
                objectName: "profileError"
                visible: text !== ""
                Layout.fillWidth: true
                text: dialog.ctl ? dialog.ctl.errorText : ""
                wrapMode: Text.Wrap
                color: AppTheme.colors.error
                font.pixelSize: AppTheme.bodySmallSize
            }
        }
    }

    ZDialog {
        id: confirm
        objectName: "deleteAccountConfirm"
        heading: L10n.accountDeleteTitle
        message: L10n.accountDeleteText
        initialFocus: deleteCancel
        width: Math.min(400, (parent ? parent.width / scale : 400) - 32)
        padding: 22
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        background: Rectangle {
            color: AppTheme.colors.surface
            radius: 22
        }
        contentItem: ColumnLayout {
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: confirm.heading
                wrapMode: Text.Wrap
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleLargeSize
                font.bold: true
            }
            Text {
                Layout.fillWidth: true
                text: confirm.message
                wrapMode: Text.Wrap
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySize
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 6
                spacing: 8
                ZButton {
                    id: deleteCancel
                    objectName: "deleteAccountCancel"
                    variant: "text"
                    text: L10n.cancel
                    onClicked: confirm.close()
                }
                ZButton {
                    objectName: "deleteAccountConfirmButton"
                    KeyboardFocus.discards: true
                    variant: "filled"
                    text: L10n.profileDelete
                    onClicked: {
                        confirm.close()
                        if (dialog.ctl)
                            dialog.ctl.deleteAccount()
                    }
                }
            }
        }
    }
}
