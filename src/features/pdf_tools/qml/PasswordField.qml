import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// A labelled password entry: bullets unless `revealed`, no suggestions, an
// optional eye button (usable while the field is disabled) and an error line.
// The text is the owner's: bind `text` and take `edited`.
ColumnLayout {
    id: field
    property string label
    property string text
    property bool revealed: false
    property bool eye: true
    property string error
    property bool busy: false
    signal edited(string text)
    signal toggleEye()
    signal accepted()

    spacing: 6

    Text {
        Layout.fillWidth: true
        text: field.label
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Medium
    }
    Item {
        Layout.fillWidth: true
        implicitHeight: 44
        Announcement { text: field.error; afterTyping: true }
        TextField {
            id: input
            objectName: field.objectName + "Input"
            anchors.fill: parent
            text: field.text
            enabled: !field.busy
            echoMode: field.revealed ? TextInput.Normal : TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.bodySize
            selectByMouse: true
            rightPadding: field.eye ? 48 : 12
            property string readerName: field.label // read in place of the name, which Qt drops here
            Accessible.name: field.label
            Accessible.description: field.error
            onTextEdited: field.edited(text)
            onAccepted: field.accepted()
            background: Rectangle {
                radius: 10
                color: AppTheme.colors.surface
                opacity: input.enabled ? 1 : 0.6
                // Scaled down on wide windows a 1-pixel line is thinner than a
                // device pixel and fades away where it falls between two rows:
                // half a pixel more keeps every edge visible.
                border.width: (input.activeFocus ? 1.5 : 1) + (UiMetrics.scale < 1 ? 0.5 : 0)
                border.color: field.error !== "" ? AppTheme.colors.error
                            : input.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
            }
        }
        // Beside the field, not in it: it works while the field is disabled.
        ToolButton {
            objectName: field.objectName + "Eye"
            visible: field.eye
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            contentItem: Icon {
                icon: field.revealed ? "visibility_off" : "visibility"
                size: 20
                color: AppTheme.colors.textMuted
            }
            Accessible.name: field.revealed ? L10n.hidePassword : L10n.showPassword
            ZToolTip { visible: parent.hovered; text: parent.Accessible.name }
            onClicked: field.toggleEye()
        }
    }
    Text {
        objectName: field.objectName + "Error"
        Layout.fillWidth: true
        visible: field.error !== ""
        text: field.error
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: AppTheme.colors.error
        font.pixelSize: AppTheme.bodySmallSize
        wrapMode: Text.Wrap
    }
}
