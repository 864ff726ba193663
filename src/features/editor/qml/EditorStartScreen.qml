import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/open-editor": one editor tool introduced, and one way on: a PDF opened
// into the editor with that tool.
Item {
    id: screen
    objectName: "editorStartScreen"
    property var route

    EditorStartController {
        id: start
        tool: screen.route && screen.route.args && screen.route.args.tool ? screen.route.args.tool : "text"
    }

    Flickable {
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: column.height + 48
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(640, screen.width - 2 * (UiMetrics.wide ? 28 : 16))
            x: (screen.width - width) / 2
            y: 12
            spacing: 24

            ToolHeader {
                Layout.fillWidth: true
                titleA: ""
                titleB: start.title
                subtitle: start.subtitle
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 64
                radius: 16
                color: AppTheme.colors.surface
                border.color: AppTheme.colors.border

                ColumnLayout {
                    id: card
                    anchors.centerIn: parent
                    spacing: 24
                    ToolIcon {
                        objectName: "editorStartIcon"
                        Layout.alignment: Qt.AlignHCenter
                        icon: start.icon
                        color: start.color
                        size: 64
                    }
                    PrimaryButton {
                        objectName: "editorStartOpen"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredWidth: 260
                        label: L10n.openPdf
                        iconName: "folder_open"
                        callback: () => start.openPdf(screen)
                    }
                }
            }
        }
    }
}
