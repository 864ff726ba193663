import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Zuvo

// The sign-in dialog, opened by the sign-in prompt over every page. Wide
// windows (760 and more) get the hero panel beside the form. Only "Not now"
// or a sign-in closes it.
Item {
    id: host
    objectName: "accountDialogHost"
    Component.onCompleted: SignInPrompt.attachView(host)

    Connections {
        target: SignInPrompt
        function onControllerChanged() {
            if (SignInPrompt.controller) {
                dialog.ctl = SignInPrompt.controller
                dialog.open()
            } else {
                dialog.close()
            }
        }
    }

    ZDialog {
        id: dialog
        objectName: "accountDialog"
        property AccountDialogController ctl: null
        readonly property bool wideLayout: UiMetrics.width >= 760
        readonly property real room: parent ? parent.width / scale - 32 : 460
        readonly property real roomHigh: parent ? parent.height / scale - 32 : 700
        closePolicy: Popup.NoAutoClose
        heading: ctl ? (ctl.creating ? L10n.accountTitleCreate : L10n.accountTitleSignIn) : ""
        message: ctl && !ctl.creating ? L10n.accountSubtitleSignIn : ""
        initialFocus: form.item ? form.item.firstFocus : null
        padding: 0
        width: Math.min(wideLayout ? 940 : 460, room)
        height: Math.min(wideLayout ? 640 : 700, roomHigh)
        background: Rectangle {
            color: AppTheme.colors.surface
            radius: 26
        }
        onClosed: {
            SignInPrompt.release(ctl)
            ctl = null
        }

        contentItem: RowLayout {
            spacing: 0
            Flickable {
                id: scroller
                Layout.fillHeight: true
                Layout.fillWidth: !dialog.wideLayout
                Layout.preferredWidth: dialog.width * 11 / 20
                clip: true
                contentWidth: width
                contentHeight: form.implicitHeight + 56
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                Loader {
                    id: form
                    x: 28
                    y: 28
                    width: scroller.width - 56
                    active: dialog.ctl !== null
                    sourceComponent: AccountForm { ctl: dialog.ctl }
                }
            }
            Item {
                visible: dialog.wideLayout
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.margins: 10
                Loader {
                    anchors.fill: parent
                    active: dialog.wideLayout && dialog.opened
                    sourceComponent: heroComponent
                }
            }
        }
    }

    Component {
        id: heroComponent
        Item {
            id: rounded
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: rounded.width; height: rounded.height; radius: 20 }
            }
            BlueprintIntro {
                anchors.fill: parent
                AccountHero { anchors.fill: parent }
            }
        }
    }
}
