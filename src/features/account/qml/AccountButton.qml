import QtQuick
import QtQuick.Controls
import Zuvo

// The top bars' account control: signed in, the avatar (opens the profile);
// signed out, "Sign in" as an outlined button, or compact as an icon button.
// Nothing in a build that cannot sign in.
Item {
    id: control
    objectName: compact ? "accountButtonCompact" : "accountButton"
    property bool compact: false
    visible: Account.available
    implicitWidth: loader.item ? loader.item.implicitWidth : 0
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    width: implicitWidth
    height: implicitHeight

    Loader {
        id: loader
        anchors.centerIn: parent
        active: Account.available
        sourceComponent: Account.signedIn ? avatarButton : control.compact ? iconButton : outlinedButton
    }
    Component {
        id: avatarButton
        Item {
            objectName: "accountAvatarButton"
            implicitWidth: face.width
            implicitHeight: face.height
            AccountAvatar {
                id: face
                radius: control.compact ? 14 : 18
                initials: Account.initials
                photo: Account.photo
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                // Round: the corners outside the circle do not count.
                onClicked: (mouse) => {
                    if (Math.hypot(mouse.x - width / 2, mouse.y - height / 2) <= width / 2)
                        Account.openProfile()
                }
            }
            ZToolTip { visible: area.containsMouse; text: Account.email !== "" ? Account.email : L10n.accountMyAccount }
        }
    }
    Component {
        id: iconButton
        ToolButton {
            objectName: "accountSignInIcon"
            contentItem: Icon { icon: "account_circle"; size: 24 }
            background: Rectangle { radius: 20; color: parent.hovered ? AppTheme.colors.surfaceVariant : "transparent" }
            Accessible.name: L10n.accountSignIn
            ZToolTip { visible: parent.hovered; text: L10n.accountSignIn }
            onClicked: Account.promptSignIn()
        }
    }
    Component {
        id: outlinedButton
        ZButton {
            objectName: "accountSignInButton"
            variant: "outlined"
            text: L10n.accountSignIn
            topPadding: 9
            bottomPadding: 9
            onClicked: Account.promptSignIn()
        }
    }
}
