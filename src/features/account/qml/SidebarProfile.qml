import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The sidebar's account row, above Settings: "Sign in" when signed out;
// else the avatar with the name (or the e-mail) and, under a name, the e-mail.
// Not shown in a build that cannot sign in.
ItemDelegate {
    id: row
    visible: Account.available
    focusPolicy: Qt.StrongFocus // reached by Tab like every control
    objectName: "sidebarProfile"
    readonly property string firstLine: Account.displayName !== "" ? Account.displayName : Account.email
    readonly property bool secondLine: Account.displayName !== "" && Account.email !== ""
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    // Signed out, the top bar has a "Sign in" too: this one says where it is.
    Accessible.name: Account.signedIn ? (firstLine !== "" ? firstLine : L10n.accountMyAccount) : L10n.sidebarPlace(L10n.accountSignIn)
    onClicked: Account.signedIn ? Account.openProfile() : Account.promptSignIn()
    background: Rectangle {
        radius: 12
        color: row.hovered ? AppTheme.colors.surfaceVariant : "transparent"
    }
    contentItem: RowLayout {
        spacing: 12
        Icon {
            visible: !Account.signedIn
            icon: "account_circle"
            size: 24
            color: AppTheme.colors.textMuted
        }
        AccountAvatar {
            visible: Account.signedIn
            radius: 16
            initials: Account.initials
            photo: Account.photo
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "sidebarProfileName"
                Layout.fillWidth: true
                text: Account.signedIn ? row.firstLine : L10n.accountSignIn
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: AppTheme.bodySize
                font.weight: Account.signedIn ? Font.DemiBold : Font.Medium
                color: AppTheme.colors.text
            }
            Text {
                Layout.fillWidth: true
                visible: Account.signedIn && row.secondLine
                text: Account.email
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: AppTheme.labelSmallSize
                color: AppTheme.colors.textFaint
            }
        }
    }
}
