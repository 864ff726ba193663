import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/find-redact": the words or numbers to cover, and the count of the last run.
Item {
    id: screen
    objectName: "findRedactScreen"
    property var route

    FindRedactState { id: redact; objectName: "toolState"; view: screen }

    SinglePdfToolFrame {
        anchors.fill: parent
        tool: redact
        options: OptionCard {
            title: L10n.findRedactWhat
            // One to three lines high; Enter starts a new line.
            ScrollView {
                id: termsBox
                Layout.fillWidth: true
                readonly property real lineHeight: termsField.font.pixelSize * 1.4
                Layout.preferredHeight: Math.min(Math.max(termsField.implicitHeight, lineHeight + 24),
                                                 3 * lineHeight + 24)
                TextArea {
                    id: termsField
                    objectName: "findRedactTerms"
                    text: redact.terms
                    placeholderText: L10n.findRedactHint
                    placeholderTextColor: AppTheme.colors.textMuted
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.bodySize
                    wrapMode: TextEdit.Wrap
                    selectByMouse: true
                    padding: 12
                    onTextChanged: if (text !== redact.terms) redact.terms = text
                    background: Rectangle {
                        radius: 10
                        color: AppTheme.colors.surface
                        border.width: termsField.activeFocus ? 1.5 : 1
                        border.color: termsField.activeFocus ? AppTheme.colors.primary : AppTheme.colors.border
                    }
                }
            }
            Text {
                Layout.fillWidth: true
                text: L10n.findRedactHelp
                color: AppTheme.colors.textMuted
                font.pixelSize: AppTheme.bodySmallSize
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "findRedactCount"
                Layout.fillWidth: true
                visible: redact.countText !== ""
                text: redact.countText
                color: AppTheme.colors.text
                font.pixelSize: AppTheme.titleMediumSize
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
        }
    }
}
