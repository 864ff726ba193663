import QtQuick
import QtQuick.Layouts
import Zuvo

// The dark red welcome card: title, line, "Open PDF" / "Create PDF" and, wide, the logo.
Rectangle {
    id: hero
    property bool wide: true
    property Item homeView
    radius: 20
    implicitHeight: row.implicitHeight + (wide ? 72 : 44)
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#5E0B14" }
        GradientStop { position: 1; color: "#B3202C" }
    }
    clip: true

    // Our own pattern in place of a photo: faint diagonal stripes, right side only.
    Canvas {
        anchors.fill: parent
        opacity: 0.32
        Accessible.ignored: true
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.18)
            ctx.lineWidth = 18
            for (let x = width * 0.45; x < width + height; x += 44) {
                ctx.beginPath(); ctx.moveTo(x, 0); ctx.lineTo(x - height, height); ctx.stroke()
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(0.2, 0.02, 0.05, 0.85) }
            GradientStop { position: 0.7; color: "transparent" }
        }
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: hero.wide ? 36 : 22
        spacing: 0
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 6
            spacing: 0
            Text {
                Layout.fillWidth: true
                text: L10n.homeHeroTitle
                color: "white"
                font.pixelSize: hero.wide ? 34 : 24
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: 10
                text: L10n.homeHeroText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                color: Qt.rgba(1, 1, 1, 0.82)
                font.pixelSize: hero.wide ? 16 : 13
                wrapMode: Text.Wrap
            }
            Flow {
                Layout.fillWidth: true
                Layout.topMargin: 22
                spacing: 12
                HeroButton {
                    objectName: "homeOpenPdf"
                    TourAnchor.target: TourTargets.openPdf
                    text: L10n.openPdf
                    iconName: "folder_open"
                    onClicked: OpenActions.pickAndOpenPdf(hero.homeView)
                }
                HeroButton {
                    objectName: "homeCreatePdf"
                    filledWhite: false
                    text: L10n.homeCreatePdf
                    iconName: "add"
                    onClicked: AppRouter.push("/convert")
                }
            }
        }
        Item {
            visible: hero.wide
            Layout.fillWidth: true
            Layout.preferredWidth: 3
            Layout.fillHeight: true
            ZuvoLogo {
                anchors.centerIn: parent
                size: 150
                rotation: -0.08 * 180 / Math.PI
            }
        }
    }
}
