import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// "/settings": a column of cards, each changing one thing.
Item {
    id: screen
    objectName: "settingsScreen"
    property var route
    // Asked once: the page is built anew on every visit.
    readonly property bool canGoBack: AppRouter.canPop()

    SettingsController {
        id: settings
        onConfirmClearRequested: confirm.open()
        onWhatsNewRequested: WhatsNew.show()
    }

    // A language chosen here is said in that language: the segments the
    // reader was on are rebuilt under it and say nothing themselves.
    property string languageChosen
    Announcement {
        objectName: "languageAnnouncement"
        text: screen.languageChosen === "" ? ""
            : L10n.settingsLanguageChanged(screen.languageChosen === "auto" ? L10n.settingsAutomatic
                                           : screen.languageChosen === "es" ? "Español" : "English")
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + column.y + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            readonly property real inset: UiMetrics.wide ? 28 : 16
            x: inset
            y: UiMetrics.wide ? 12 : 8
            width: Math.min(720, scroller.width - 2 * inset)
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                spacing: 4
                ToolButton {
                    objectName: "settingsBack"
                    KeyboardFocus.discards: true
                    visible: screen.canGoBack
                    contentItem: Icon { icon: "arrow_back"; size: 24 }
                    Accessible.name: L10n.back
                    ZToolTip { visible: parent.hovered; text: L10n.back }
                    onClicked: AppRouter.pop()
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.settingsTitle
                    color: AppTheme.colors.text
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
            }

            SettingsCard {
                title: L10n.settingsAppearance
                delay: 60
                Segmented {
                    objectName: "themeChoice"
                    label: L10n.settingsAppearance
                    Layout.fillWidth: true
                    value: settings.themeMode
                    options: [{ value: 0, label: L10n.settingsAutomatic }, { value: 1, label: L10n.settingsLight },
                              { value: 2, label: L10n.settingsDark }]
                    onChosen: value => settings.chooseThemeMode(value)
                }
            }
            SettingsCard {
                title: L10n.settingsLanguage
                delay: 120
                Segmented {
                    objectName: "languageChoice"
                    label: L10n.settingsLanguage
                    Layout.fillWidth: true
                    value: settings.language
                    options: [{ value: "auto", label: L10n.settingsAutomatic }, { value: "es", label: "Español" },
                              { value: "en", label: "English" }]
                    onChosen: value => {
                        settings.chooseLanguage(value)
                        screen.languageChosen = value
                    }
                }
            }
            SettingsCard {
                title: L10n.settingsTourTitle
                delay: 180
                SettingsActionRow {
                    text: L10n.settingsTourText
                    buttonLabel: L10n.settingsTourButton
                    iconName: "play_arrow"
                    button.objectName: "tourButton"
                    onActivated: settings.restartTour()
                }
            }
            SettingsCard {
                title: L10n.settingsDefaultTitle
                delay: 195
                SettingsActionRow {
                    text: L10n.settingsDefaultText
                    buttonLabel: L10n.settingsDefaultButton
                    button.objectName: "defaultAppsButton"
                    onActivated: settings.openDefaultApps()
                }
            }
            SettingsCard {
                title: L10n.settingsWhatsNewTitle
                delay: 210
                SettingsActionRow {
                    text: L10n.settingsWhatsNewText
                    buttonLabel: L10n.settingsWhatsNewButton
                    iconName: "auto_awesome"
                    onActivated: settings.showWhatsNew()
                }
            }
            SettingsCard {
                title: L10n.settingsPrivacyTitle
                delay: 240
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Icon { Layout.alignment: Qt.AlignTop; icon: "lock"; size: 22; color: AppTheme.colors.success }
                    Text {
                        Layout.fillWidth: true
                        text: L10n.settingsPrivacyText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        color: AppTheme.colors.text
                        font.pixelSize: AppTheme.bodySize
                        wrapMode: Text.Wrap
                    }
                }
            }
            SettingsCard {
                title: L10n.settingsDataTitle
                delay: 300
                SettingsActionRow {
                    text: L10n.settingsDataText
                    buttonLabel: L10n.settingsClearButton
                    button.objectName: "clearRecentsButton"
                    onActivated: settings.beginClear()
                }
            }
            SettingsCard {
                title: L10n.settingsErrorReportsTitle
                delay: 330
                ErrorReportSettings { Layout.fillWidth: true }
            }
            SettingsCard {
                title: L10n.settingsAboutTitle
                delay: 360
                RowLayout {
                    spacing: 12
                    ZuvoLogo { size: 40 }
                    ColumnLayout {
                        spacing: 2
                        Text {
                            text: "Zuvo PDF Desk"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.text
                            font.pixelSize: AppTheme.titleMediumSize
                            font.weight: Font.DemiBold
                        }
                        Text {
                            text: L10n.settingsVersion(UiKit.version)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            color: AppTheme.colors.textMuted
                            font.pixelSize: AppTheme.bodySmallSize
                        }
                    }
                }
                UpdateCheckRow {}
            }
        }
    }

    ZDialog {
        id: confirm
        objectName: "clearRecentsDialog"
        width: 400
        heading: settings.clearTitle
        message: settings.clearText
        initialFocus: clearCancel
        padding: 24
        header: Text {
            text: confirm.heading
            color: AppTheme.colors.text
            font.pixelSize: AppTheme.titleLargeSize
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            padding: 24
            bottomPadding: 0
        }
        contentItem: Text {
            text: confirm.message
            color: AppTheme.colors.textMuted
            font.pixelSize: AppTheme.bodySize
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            ZButton {
                id: clearCancel
                objectName: "clearCancel"
                variant: "text"
                text: settings.clearCancel
                onClicked: confirm.close()
            }
            ZButton {
                objectName: "clearConfirm"
                Layout.rightMargin: 24
                Layout.bottomMargin: 20
                text: settings.clearConfirm
                onClicked: {
                    confirm.close()
                    settings.confirmClear()
                }
            }
        }
    }
}
