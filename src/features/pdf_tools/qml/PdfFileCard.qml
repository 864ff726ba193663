import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The chosen PDF, or the invitation to pick one. The border shows while
// files are dragged over the screen. A screen that offers "Change PDF"
// elsewhere turns off the card's own.
Rectangle {
    id: card
    property bool compact: false
    property color accent: AppTheme.colors.primary
    property string prompt
    property var onPick: null
    property string fileName
    property string detail
    property bool dragging: false
    property bool busy: false
    property bool changeable: true
    // A picture rather than a PDF (tools that take either).
    property bool picture: false
    readonly property bool chosen: fileName !== ""
    // After a pick from the prompt, or "Change PDF", the focus goes to the
    // new file, which a screen reader then reads out (the prompt's button it
    // was on is hidden; on Change PDF it would say nothing new). Marked at
    // the pick: while the file dialog is up the window has no focus item to
    // tell where the keys were. It waits for the window to be active again.
    property bool landOnFile: false
    function pick() {
        landOnFile = true
        if (typeof onPick === "function")
            onPick()
    }
    onFileNameChanged: {
        // Not `chosen`: its binding may follow this change only afterwards.
        if (!landOnFile || fileName === "")
            return
        landOnFile = false
        UiKit.landFocus(summary)
    }

    implicitHeight: chosen ? fileRow.implicitHeight + 32 : upload.implicitHeight
    radius: 16
    color: chosen ? AppTheme.colors.surface : "transparent"
    border.width: dragging ? 2 : (chosen ? 1 : 0)
    border.color: dragging ? AppTheme.colors.primary : AppTheme.colors.border

    UploadPrompt {
        id: upload
        objectName: "pdfFileCardPrompt"
        visible: !card.chosen
        anchors.fill: parent
        title: card.prompt
        subtitle: L10n.toolNoPdfChosen
        accentColor: card.accent
        onPick: function() { card.pick() }
        highlighted: card.dragging
        busy: card.busy
    }
    RowLayout {
        id: fileRow
        visible: card.chosen
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 14
        PdfBadge { size: 48; visible: !card.picture }
        Rectangle {
            visible: card.picture
            width: 48
            height: 48
            radius: 12
            color: AppTheme.colors.surfaceVariant
            Icon { anchors.centerIn: parent; icon: "image"; size: 28; color: card.accent }
        }
        ColumnLayout {
            id: summary
            objectName: "pdfFileCardSummary"
            Layout.fillWidth: true
            spacing: 2
            // Where the keys land after a pick, so a reader reads the file;
            // a text, so never a Tab stop.
            Accessible.role: Accessible.StaticText
            Accessible.name: card.detail !== "" ? card.fileName + ", " + card.detail : card.fileName
            Text {
                objectName: "pdfFileCardName"
                Layout.fillWidth: true
                text: card.fileName
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.Medium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "pdfFileCardDetail"
                Layout.fillWidth: true
                visible: card.detail !== ""
                text: card.detail
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                elide: Text.ElideRight
            }
        }
        ToolButton {
            objectName: "pdfFileCardChangeIcon"
            visible: card.compact && card.changeable
            enabled: !card.busy
            contentItem: Icon { icon: "swap_horiz"; size: 22; color: AppTheme.colors.accent; opacity: parent.enabled ? 1 : 0.4 }
            Accessible.name: card.picture ? L10n.toolChangeFile : L10n.toolChangePdf
            ZToolTip { visible: parent.hovered; text: card.picture ? L10n.toolChangeFile : L10n.toolChangePdf }
            onClicked: card.pick()
        }
        ZButton {
            objectName: "pdfFileCardChange"
            visible: !card.compact && card.changeable
            enabled: !card.busy
            variant: "text"
            iconName: "swap_horiz"
            iconSize: 18
            text: card.picture ? L10n.toolChangeFile : L10n.toolChangePdf
            onClicked: card.pick()
        }
    }
}
