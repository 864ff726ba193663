import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Zuvo

// The tour layer: everything dimmed but a rounded hole around the current
// target, and a card beside it with the counter, title, text, Skip and
// Next (Done on the last step). Nothing under it can be used meanwhile.
FocusScope {
    id: overlay
    objectName: "tourOverlay"
    property TourSession session
    readonly property bool live: session !== null && session.hasTarget

    onSessionChanged: if (session) session.attachLayer(overlay)
    Component.onCompleted: {
        if (session)
            session.attachLayer(overlay)
        forceActiveFocus() // keys stay in the card while the tour shows
    }
    // Escape ends the tour as Skip does; no other key reaches what is under it.
    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Escape && session)
            session.skip()
        event.accepted = true
    }

    SpotlightPainter {
        objectName: "tourSpotlight"
        anchors.fill: parent
        visible: overlay.live
        hole: overlay.session ? overlay.session.hole : Qt.rect(0, 0, 0, 0)
        animate: !UiMetrics.reduceMotion
    }
    // Taps, also on the target inside the hole, do nothing.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Item {
        id: place
        visible: overlay.live
        x: overlay.session ? overlay.session.cardLeft : 0
        y: overlay.session ? overlay.session.cardTop : 0
        width: overlay.session ? overlay.session.cardWidth : 0
        height: card.height

        // Black at 20 %, 8 down, spread like a 24 blur.
        Repeater {
            model: 6
            Rectangle {
                required property int index
                readonly property real spread: (index + 1) * 2
                x: -spread
                y: 8 - spread
                width: place.width + 2 * spread
                height: place.height + 2 * spread
                radius: 16 + spread
                color: Qt.rgba(0, 0, 0, 0.2 / 6)
            }
        }
        Rectangle {
            id: card
            objectName: "tourCard"
            width: parent.width
            height: column.implicitHeight + 32
            radius: 16
            color: AppTheme.colors.surface
            Accessible.role: Accessible.AlertMessage
            Accessible.name: counter.text + ". " + title.text + ". " + body.text

            ColumnLayout {
                id: column
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 0
                Text {
                    id: counter
                    objectName: "tourCounter"
                    text: overlay.session ? L10n.tourCounter(String(overlay.session.index + 1),
                                                             String(overlay.session.count)) : ""
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.labelSmallSize
                    font.weight: Font.Medium
                }
                Text {
                    id: title
                    objectName: "tourTitle"
                    Layout.topMargin: 4
                    Layout.fillWidth: true
                    text: overlay.session ? overlay.session.title : ""
                    color: AppTheme.colors.text
                    font.pixelSize: AppTheme.titleMediumSize
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    id: body
                    objectName: "tourBody"
                    Layout.topMargin: 4
                    Layout.fillWidth: true
                    text: overlay.session ? overlay.session.body : ""
                    color: AppTheme.colors.textMuted
                    font.pixelSize: AppTheme.bodySize
                    lineHeight: 1.15
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Layout.topMargin: 14
                    Layout.fillWidth: true
                    spacing: 8
                    ZButton {
                        id: skipButton
                        objectName: "tourSkip"
                        visible: overlay.session !== null && !overlay.session.last
                        variant: "text"
                        text: L10n.tourSkip
                        KeyNavigation.tab: nextButton
                        KeyNavigation.backtab: nextButton
                        onClicked: overlay.session.skip()
                    }
                    Item { Layout.fillWidth: true }
                    ZButton {
                        id: nextButton
                        objectName: "tourNext"
                        focus: true
                        KeyNavigation.tab: skipButton.visible ? skipButton : nextButton
                        KeyNavigation.backtab: skipButton.visible ? skipButton : nextButton
                        text: overlay.session && overlay.session.last ? L10n.tourFinish : L10n.tourNext
                        onClicked: overlay.session.next()
                    }
                }
            }
        }
    }
}
