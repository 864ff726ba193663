import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// A tool screen's head: back, the two-part title, the subtitle and the tool
// guide of the current route. Back returns when there is a page to return
// to, else goes to the tools catalog.
ColumnLayout {
    id: header
    property string titleA
    property string titleB
    property string subtitle
    property Component trailing: null

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 4
        ToolButton {
            id: back
            objectName: "toolHeaderBack"
            KeyboardFocus.discards: true
            Layout.alignment: Qt.AlignTop
            implicitWidth: 40
            implicitHeight: 40
            contentItem: Icon { icon: "arrow_back"; size: 24 }
            background: Rectangle {
                radius: 20
                color: parent.down ? AppTheme.colors.border : parent.hovered ? AppTheme.colors.surfaceVariant : "transparent"
                border.width: parent.visualFocus ? 2 : 0
                border.color: AppTheme.colors.info
            }
            Accessible.name: L10n.back
            ZToolTip { visible: parent.hovered; text: L10n.back }
            onClicked: AppRouter.canPop() ? AppRouter.pop() : AppRouter.go("/tools")
            // Escape backs out as the arrow does; an open dialog takes it first.
            Shortcut {
                sequences: [StandardKey.Cancel]
                enabled: back.visible && back.enabled
                onActivated: back.clicked()
            }
        }
        Text {
            objectName: "toolHeaderTitle"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            textFormat: Text.StyledText
            text: UiKit.escapeHtml(header.titleA) + "<font color=\"" + AppTheme.colors.accent + "\">"
                  + UiKit.escapeHtml(header.titleB) + "</font>"
            color: AppTheme.colors.text
            font.pixelSize: UiMetrics.wide ? 34 : 24
            font.weight: Font.Medium
            lineHeight: 1.1
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: header.titleA + header.titleB
            // The focus lands here: the subtitle and the guide's steps are
            // read after the title, as no Tab stop reaches them.
            Accessible.description: [header.subtitle, guide.spoken].filter(text => text !== "").join(" ")
        }
        Loader {
            Layout.alignment: Qt.AlignVCenter
            active: header.trailing !== null
            sourceComponent: header.trailing
        }
    }
    Text {
        objectName: "toolHeaderSubtitle"
        Layout.fillWidth: true
        text: header.subtitle
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        color: AppTheme.colors.textMuted
        font.pixelSize: AppTheme.bodySize
        font.weight: Font.Medium
        wrapMode: Text.Wrap
    }
    ToolGuide {
        id: guide
        Layout.fillWidth: true
    }
}
