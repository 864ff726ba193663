import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The sign-in dialog's form over its controller: the choice view or the
// e-mail form, creating an account or signing in.
ColumnLayout {
    id: form
    required property AccountDialogController ctl
    // Where the keyboard starts: the first field of the e-mail form, else
    // the e-mail button.
    readonly property Item firstFocus: !ctl.emailForm ? continueEmail : ctl.creating ? nameField : emailField
    spacing: 14

    // A new step (the e-mail form, the other options, signing in instead
    // of creating) lands on its first field, or on the heading that names
    // it: the button that led there is gone or says something else now.
    readonly property string step: (ctl.emailForm ? "email-" : "choice-") + (ctl.creating ? "create" : "signin")
    // The step the form was made on, where the dialog puts the focus itself.
    property string shownStep: ""
    Component.onCompleted: shownStep = step
    onStepChanged: {
        if (shownStep !== "" && step !== shownStep)
            Qt.callLater(landOnStep)
        if (shownStep !== "")
            shownStep = step
    }
    function landOnStep() {
        UiKit.landFocus(ctl.emailForm ? (ctl.creating ? nameField : emailField) : heading)
    }
    // While busy the controls are disabled, all but the one the keys are
    // on: a disabled one would drop the focus onto the dialog, which a
    // reader reads again, with the error that comes in meanwhile, beside
    // the error's own notice. Should the focus leave the form anyway, it
    // goes back when the answer (an error) is in, so the keys go on from
    // where they were.
    readonly property Item focused: Window.activeFocusItem
    property Item lastFocused: null
    onFocusedChanged: if (!ctl.busy && focused && within(focused)) lastFocused = focused
    function within(item) {
        for (let up = item; up; up = up.parent)
            if (up === form)
                return true
        return false
    }
    readonly property bool busy: ctl.busy
    onBusyChanged: if (!busy) Qt.callLater(refocus) // once the controls are enabled again
    function refocus() {
        if (!ctl.busy && lastFocused && lastFocused.visible && lastFocused.enabled && !within(focused))
            UiKit.landFocus(lastFocused)
    }

    component Field: TextField {
        id: field
        Layout.fillWidth: true
        color: AppTheme.colors.text
        placeholderTextColor: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySize
        selectByMouse: true
        Accessible.name: placeholderText
        background: Rectangle {
            implicitHeight: 46
            radius: 12
            color: AppTheme.colors.surface
            opacity: field.enabled ? 1 : 0.6
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
        }
    }
    // A link is a Tab stop that Enter and Space run, read as a link.
    component Link: AbstractButton {
        id: link
        signal activated()
        property bool active: true
        readonly property int readerRole: Accessible.Link
        enabled: active || activeFocus // as the controls (see `busy`)
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        font.pixelSize: AppTheme.bodySmallSize
        font.weight: Font.DemiBold
        Accessible.name: text
        onClicked: if (active) activated()
        HoverHandler { cursorShape: link.active ? Qt.PointingHandCursor : Qt.ArrowCursor }
        contentItem: Text {
            text: link.text
            font.pixelSize: link.font.pixelSize
            font.weight: link.font.weight
            color: link.active ? AppTheme.colors.accent : AppTheme.colors.textFaint
            // Underlined under the pointer, and with the keyboard on it.
            font.underline: (link.hovered || link.visualFocus) && link.active
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        ZuvoLogo { size: 34 }
        ZuvoWordmark {
            height: 20
            Layout.preferredHeight: 20
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "accountNotNow"
            enabled: form.ctl.canClose
            contentItem: Icon { icon: "close"; size: 22; color: AppTheme.colors.textMuted }
            background: Rectangle { radius: 18; color: parent.hovered ? AppTheme.colors.surfaceVariant : "transparent" }
            Accessible.name: L10n.accountNotNow
            ZToolTip { visible: parent.hovered; text: L10n.accountNotNow }
            onClicked: form.ctl.notNow()
        }
    }
    Text {
        id: heading
        objectName: "accountTitle"
        Layout.fillWidth: true
        Layout.topMargin: 6
        text: form.ctl.creating ? L10n.accountTitleCreate : L10n.accountTitleSignIn
        Accessible.role: Accessible.Heading
        Accessible.name: text
        Accessible.description: form.ctl.creating ? "" : L10n.accountSubtitleSignIn
        // The error or the answer is told as it appears, wherever the focus
        // is (under the heading, which every step shows: no layout moves).
        Announcement {
            objectName: "accountAnnouncement"
            text: form.ctl.errorText !== "" ? form.ctl.errorText : form.ctl.infoText
        }
        wrapMode: Text.Wrap
        color: AppTheme.colors.text
        font.pixelSize: 24
        font.bold: true
    }
    Text {
        Layout.fillWidth: true
        visible: !form.ctl.creating
        text: L10n.accountSubtitleSignIn
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        wrapMode: Text.Wrap
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySize
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: badge.implicitHeight + 16
        radius: 10
        color: Qt.rgba(AppTheme.colors.success.r, AppTheme.colors.success.g, AppTheme.colors.success.b, 0.12)
        RowLayout {
            id: badge
            anchors.fill: parent
            anchors.margins: 8
            anchors.leftMargin: 12
            spacing: 8
            Icon { icon: "check_circle"; size: 18; color: AppTheme.colors.success }
            Text {
                Layout.fillWidth: true
                text: L10n.accountFreeBadge
                wrapMode: Text.Wrap
                color: AppTheme.colors.success
                font.pixelSize: AppTheme.bodySmallSize
                font.weight: Font.Medium
            }
        }
    }
    Button {
        id: google
        objectName: "accountGoogle"
        Layout.fillWidth: true
        enabled: !form.ctl.busy || activeFocus
        onClicked: form.ctl.continueWithGoogle()
        Accessible.name: L10n.accountContinueGoogle
        contentItem: Item {
            implicitHeight: 24
            Row {
                anchors.centerIn: parent
                spacing: 10
                Image {
                    width: 20
                    height: 20
                    source: "qrc:/assets/images/google_g.png"
                    sourceSize: Qt.size(40, 40)
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: L10n.accountContinueGoogle
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySize
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        background: Rectangle {
            implicitHeight: 48
            radius: 12
            color: google.hovered ? AppTheme.colors.surfaceVariant : AppTheme.colors.surface
            border.color: AppTheme.colors.border
            opacity: google.enabled ? 1 : 0.6
        }
    }
    ZButton {
        id: continueEmail
        objectName: "accountContinueEmail"
        visible: !form.ctl.emailForm
        Layout.fillWidth: true
        variant: "filled"
        iconName: "mail"
        text: L10n.accountContinueEmail
        enabled: !form.ctl.busy || activeFocus
        onClicked: form.ctl.showEmailForm()
    }

    ColumnLayout {
        visible: form.ctl.emailForm
        Layout.fillWidth: true
        spacing: 12
        ZButton {
            objectName: "accountOtherOptions"
            Layout.leftMargin: -12
            variant: "text"
            iconName: "arrow_back"
            text: L10n.accountOtherOptions
            enabled: !form.ctl.busy || activeFocus
            onClicked: form.ctl.showChoice()
        }
        Field {
            id: nameField
            objectName: "accountNameField"
            enabled: !form.ctl.busy || activeFocus
            visible: form.ctl.creating
            placeholderText: L10n.accountName
            text: form.ctl.name
            onTextEdited: form.ctl.name = text
        }
        Field {
            id: emailField
            objectName: "accountEmailField"
            enabled: !form.ctl.busy || activeFocus
            placeholderText: L10n.accountEmail
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            text: form.ctl.email
            onTextEdited: form.ctl.email = text
        }
        Field {
            objectName: "accountPasswordField"
            property string readerName: placeholderText // Qt drops a password field's own name
            enabled: !form.ctl.busy || activeFocus
            placeholderText: L10n.accountPassword
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            text: form.ctl.password
            onTextEdited: form.ctl.password = text
            onAccepted: form.ctl.submit()
        }
        Link {
            objectName: "accountForgot"
            visible: !form.ctl.creating
            Layout.alignment: Qt.AlignRight
            text: L10n.accountForgot
            onActivated: form.ctl.forgot()
        }
        CheckBox {
            objectName: "accountMarketing"
            visible: form.ctl.creating
            Layout.fillWidth: true
            checked: form.ctl.marketing
            enabled: !form.ctl.busy || activeFocus
            onToggled: form.ctl.marketing = checked
            id: marketing
            Accessible.name: L10n.accountMarketing
            leftPadding: 0
            indicator: Rectangle {
                x: marketing.leftPadding
                y: (marketing.height - height) / 2
                width: 20
                height: 20
                radius: 5
                color: marketing.checked ? AppTheme.colors.primary : AppTheme.colors.surface
                border.width: marketing.checked ? 0 : 1.5
                border.color: AppTheme.colors.border
                Icon {
                    anchors.centerIn: parent
                    visible: marketing.checked
                    icon: "check"
                    size: 16
                    color: "white"
                }
            }
            contentItem: Text {
                leftPadding: marketing.indicator.width + 10
                text: L10n.accountMarketing
                wrapMode: Text.Wrap
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            objectName: "accountError"
            visible: text !== ""
            Layout.fillWidth: true
            text: form.ctl.errorText
            wrapMode: Text.Wrap
            color: AppTheme.colors.error
            font.pixelSize: AppTheme.bodySmallSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "accountInfo"
            visible: text !== ""
            Layout.fillWidth: true
            text: form.ctl.infoText
            wrapMode: Text.Wrap
            color: AppTheme.colors.success
            font.pixelSize: AppTheme.bodySmallSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Button {
            id: submit
            objectName: "accountSubmit"
            Layout.fillWidth: true
            enabled: !form.ctl.busy || activeFocus
            onClicked: form.ctl.submit()
            Accessible.name: form.ctl.creating ? L10n.accountCreate : L10n.accountSignIn
            contentItem: Item {
                implicitHeight: 24
                BusyIndicator {
                    anchors.centerIn: parent
                    visible: form.ctl.busy
                    running: visible
                    width: 24
                    height: 24
                }
                Text {
                    anchors.centerIn: parent
                    visible: !form.ctl.busy
                    text: submit.Accessible.name
                    color: "white"
                    font.pixelSize: AppTheme.bodySize
                    font.bold: true
                }
            }
            background: Rectangle {
                implicitHeight: 48
                radius: 12
                color: submit.down ? AppTheme.colors.primaryPressed
                                   : submit.hovered ? AppTheme.colors.primaryHover : AppTheme.colors.primary
                opacity: form.ctl.busy ? 0.7 : 1
            }
        }
    }
    Link {
        objectName: "accountSwitch"
        Layout.alignment: Qt.AlignHCenter
        active: !form.ctl.busy
        text: form.ctl.creating ? L10n.accountSwitchToSignIn : L10n.accountSwitchToCreate
        onActivated: form.ctl.toggleCreating()
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: L10n.accountTermsNote
            wrapMode: Text.Wrap
            color: AppTheme.colors.textFaint
            font.pixelSize: AppTheme.labelSmallSize
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 16
            Link {
                objectName: "accountTerms"
                text: L10n.accountTerms
                font.pixelSize: AppTheme.labelSmallSize
                onActivated: Account.openTerms()
            }
            Link {
                objectName: "accountPrivacy"
                text: L10n.accountPrivacy
                font.pixelSize: AppTheme.labelSmallSize
                onActivated: Account.openPrivacy()
            }
        }
    }
}
