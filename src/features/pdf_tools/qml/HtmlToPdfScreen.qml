import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/html-to-pdf": a page address in, the page as a PDF out. One centred
// column of at most 720 px.
Item {
    id: screen
    objectName: "htmlToPdfScreen"
    property var route

    HtmlToPdfController { id: html; objectName: "toolState"; view: screen }

    Flickable {
        id: page
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentHeight: column.implicitHeight + 12 + 32
        ScrollBar.vertical: ScrollBar {}
        onMovementStarted: Qt.inputMethod.hide()

        ColumnLayout {
            id: column
            readonly property real inset: UiMetrics.wide ? 28 : 16
            width: Math.min(720, page.width - 2 * inset)
            x: (page.width - width) / 2
            y: 12
            spacing: 20

            ToolHeader {
                Layout.fillWidth: true
                titleA: L10n.htmlTitleA
                titleB: L10n.htmlTitleB
                subtitle: L10n.htmlSubtitle
            }

            OptionCard {
                Layout.fillWidth: true
                title: L10n.htmlAddress
                OptionTextField {
                    id: field
                    objectName: "htmlAddressField"
                    Layout.fillWidth: true
                    text: html.address
                    placeholderText: "https://" + "example.com"
                    leftPadding: 44
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    Accessible.name: L10n.htmlAddress
                    onEdited: function(text) { html.address = text }
                    onAccepted: html.run()
                    Icon {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "link"
                        size: 20
                        color: AppTheme.colors.textMuted
                    }
                    background: Rectangle {
                        implicitHeight: 44
                        radius: 10
                        color: AppTheme.colors.surface
                        border.width: field.activeFocus || html.addressError !== "" ? 1.5 : 1
                        border.color: html.addressError !== "" ? AppTheme.colors.error
                                    : field.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
                    }
                }
                MessageText {
                    objectName: "htmlAddressError"
                    Layout.fillWidth: true
                    visible: html.addressError !== ""
                    text: html.addressError
                    afterTyping: true
                    color: AppTheme.colors.error
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }

            PrimaryButton {
                objectName: "htmlConvertButton"
                Layout.fillWidth: true
                label: L10n.htmlConvert
                iconName: "public"
                busy: html.busy
                callback: html.canRun ? function() { html.run() } : null
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Icon {
                    Layout.alignment: Qt.AlignTop
                    icon: "info"
                    size: 20
                    color: AppTheme.colors.warning
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.htmlInfo
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySmallSize
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
