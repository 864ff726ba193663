import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "Your signature": the pad, Clear, Cancel and Use signature. Use answers
// the drawing as a PNG; Cancel, Escape or a click outside answer nothing.
ZDialog {
    id: dialog
    objectName: "signaturePadDialog"
    property SignaturePad pad: null
    property var png: null
    signal answered(var png)
    signal cancelled()

    // A new pad for every opening.
    function ask() {
        if (pad)
            pad.destroy()
        pad = padComponent.createObject(dialog)
        png = null
        open()
    }
    Component {
        id: padComponent
        SignaturePad {
            onUsed: (bytes) => {
                dialog.png = bytes
                dialog.close()
            }
        }
    }

    readonly property real available: (parent ? parent.width / scale : 560) - 40
    width: Math.min(available, 520 + 2 * padding)
    heading: L10n.signatureTitle
    message: L10n.signatureHint
    // "Use signature" waits for a drawing, and the pad takes no keys.
    initialFocus: cancel
    padding: 20
    onClosed: png && png.byteLength > 0 ? answered(png) : cancelled()

    header: Text {
        text: dialog.heading
        color: AppTheme.colors.text
        font.pixelSize: AppTheme.titleLargeSize
        font.weight: Font.Bold
        wrapMode: Text.Wrap
        padding: 20
        bottomPadding: 0
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    contentItem: Item {
        // As wide as the content, 2.2 times as wide as high.
        implicitHeight: (dialog.width - dialog.leftPadding - dialog.rightPadding) / 2.2
        SignaturePadCanvas {
            id: padCanvas
            objectName: "signaturePadCanvas"
            anchors.fill: parent
            pad: dialog.pad
            borderColor: AppTheme.colors.border
            onWidthChanged: if (dialog.pad) dialog.pad.padSize = Qt.size(width, height)
            onHeightChanged: if (dialog.pad) dialog.pad.padSize = Qt.size(width, height)
            onPadChanged: if (dialog.pad) dialog.pad.padSize = Qt.size(width, height)
            Text {
                anchors.centerIn: parent
                visible: !dialog.pad || dialog.pad.empty
                text: dialog.message
                color: "#8A8A93"
                font.pixelSize: AppTheme.bodySize
            }
            MouseArea {
                objectName: "signaturePadArea"
                anchors.fill: parent
                preventStealing: true
                cursorShape: Qt.CrossCursor
                onPressed: (mouse) => dialog.pad.press(Qt.point(mouse.x, mouse.y))
                onPositionChanged: (mouse) => { if (pressed) dialog.pad.move(Qt.point(mouse.x, mouse.y)) }
            }
        }
    }
    footer: RowLayout {
        spacing: 8
        ZButton {
            objectName: "signatureClear"
            variant: "text"
            text: L10n.signatureClear
            enabled: dialog.pad && !dialog.pad.empty
            Layout.leftMargin: 8
            Layout.bottomMargin: 16
            onClicked: dialog.pad.clear()
        }
        Item { Layout.fillWidth: true }
        ZButton {
            id: cancel
            objectName: "signatureCancel"
            variant: "text"
            text: L10n.cancel
            Layout.bottomMargin: 16
            onClicked: dialog.close()
        }
        ZButton {
            objectName: "signatureUse"
            text: L10n.signatureUse
            enabled: dialog.pad && dialog.pad.canUse
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            onClicked: dialog.pad.use()
        }
    }
}
