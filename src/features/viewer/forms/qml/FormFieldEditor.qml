import QtQuick
import QtQuick.Controls
import Zuvo

// The editor of one widget: a text box, a check box or radio button, or a
// drop-down, filling the widget's box. It keeps no state: the session holds
// the texts, states and choices.
Rectangle {
    id: editor
    required property FormSession session
    required property int row
    required property int fieldType
    required property string fieldKey
    required property string value
    required property bool checked
    required property string text
    required property var options
    required property bool multiLine
    required property bool password
    required property rect box
    required property real fontSize
    required property real sidePadding
    required property real topPadding
    required property real arrowSize
    required property real markSize

    readonly property color ink: "#1B2A41"
    readonly property bool isText: fieldType === 0
    readonly property bool isButton: fieldType === 1 || fieldType === 2
    readonly property bool isChoice: fieldType === 3 || fieldType === 4

    objectName: "form-" + fieldKey
    x: box.x
    y: box.y
    width: box.width
    height: box.height
    color: "#DDEBFB"
    border.color: "#8DB7E8"
    border.width: isButton ? 0.8 : 0.6
    radius: fieldType === 2 ? Math.min(width, height) / 2 : 0

    Loader {
        anchors.fill: parent
        // A password is masked on one line, whatever its field says.
        sourceComponent: editor.isText ? (editor.multiLine && !editor.password ? multiLineInput : lineInput)
                       : editor.isButton ? buttonMark
                       : editor.isChoice ? choice : null
    }

    Component {
        id: lineInput
        TextInput {
            objectName: "formText"
            activeFocusOnTab: true // fields are filled in from the keyboard, one after another
            leftPadding: editor.sidePadding
            rightPadding: editor.sidePadding
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            text: editor.text
            color: editor.ink
            selectByMouse: true
            font.pixelSize: editor.fontSize
            echoMode: editor.password ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: editor.password ? Qt.ImhHiddenText | Qt.ImhNoPredictiveText : Qt.ImhNone
            cursorDelegate: Rectangle { width: 1; color: "#1F6FD6"; visible: parent.cursorVisible }
            onTextEdited: editor.session.setText(editor.row, text)
        }
    }

    Component {
        id: multiLineInput
        Flickable {
            id: flick
            clip: true
            contentWidth: width
            contentHeight: area.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ZTextArea {
                id: area
                objectName: "formText"
                background: null
                width: flick.width
                leftPadding: editor.sidePadding
                rightPadding: editor.sidePadding
                topPadding: editor.topPadding
                bottomPadding: editor.topPadding
                wrapMode: TextEdit.Wrap
                text: editor.text
                color: editor.ink
                selectByMouse: true
                font.pixelSize: editor.fontSize
                inputMethodHints: Qt.ImhMultiLine
                cursorDelegate: Rectangle { width: 1; color: "#1F6FD6"; visible: area.cursorVisible }
                // TextEdit has no textEdited: equal texts are the session's own echo.
                onTextChanged: if (text !== editor.text) editor.session.setText(editor.row, text)
            }
        }
    }

    Component {
        id: buttonMark
        Item {
            objectName: "formButton"
            // Reached by Tab and ticked by Space, as the mouse ticks it.
            activeFocusOnTab: true
            Keys.onSpacePressed: editor.session.tap(editor.row)
            Accessible.role: editor.fieldType === 2 ? Accessible.RadioButton : Accessible.CheckBox
            Accessible.checkable: true
            Accessible.checked: editor.checked
            Rectangle {
                visible: editor.fieldType === 2 && editor.checked
                anchors.centerIn: parent
                width: parent.width / 2
                height: parent.height / 2
                radius: Math.min(width, height) / 2
                color: editor.ink
            }
            Icon {
                visible: editor.fieldType === 1 && editor.checked
                anchors.centerIn: parent
                icon: "check"
                size: editor.markSize
                color: editor.ink
            }
            TapHandler {
                onTapped: editor.session.tap(editor.row)
            }
        }
    }

    Component {
        id: choice
        ComboBox {
            id: combo
            objectName: "formChoice"
            flat: true
            model: editor.options
            currentIndex: editor.options.indexOf(editor.value)
            displayText: currentIndex >= 0 ? currentText : ""
            leftPadding: editor.sidePadding
            rightPadding: editor.sidePadding + editor.arrowSize
            font.pixelSize: editor.fontSize
            background: Item {}
            contentItem: Text {
                leftPadding: editor.sidePadding
                text: combo.displayText
                font: combo.font
                color: editor.ink
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            indicator: Icon {
                x: combo.width - width - editor.sidePadding
                y: (combo.height - height) / 2
                icon: "arrow_drop_down"
                size: editor.arrowSize
                color: editor.ink
            }
            delegate: ItemDelegate {
                id: option
                focusPolicy: Qt.StrongFocus // reached by Tab like every control
                required property int index
                required property string modelData
                width: ListView.view ? ListView.view.width : combo.width
                text: modelData
                font.pixelSize: Math.max(combo.font.pixelSize, 13)
                highlighted: combo.highlightedIndex === index
                contentItem: Text {
                    text: option.text
                    font: option.font
                    color: editor.ink
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 6
                    color: option.highlighted || option.hovered ? "#DDEBFB" : "transparent"
                }
            }
            popup: ZPopup {
                name: combo.displayText
                // The drop-down keeps the keys: its arrows, Enter and Escape
                // work the list, as they cannot from inside the popup.
                focus: false
                y: combo.height
                width: Math.max(combo.width, 120)
                padding: 4
                contentItem: ListView {
                    clip: true
                    implicitHeight: Math.min(contentHeight, 320)
                    model: combo.popup.visible ? combo.delegateModel : null
                    currentIndex: combo.highlightedIndex
                }
            }
            onActivated: (index) => editor.session.choose(editor.row, editor.options[index])
        }
    }
}
