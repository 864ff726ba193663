import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Zuvo

// The sign-in dialog's hero panel: dark diagonal background with a red glow,
// the heading, two promises and the picture.
Item {
    id: hero
    LinearGradient {
        anchors.fill: parent
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: "#1B1B22" }
            GradientStop { position: 1; color: "#0D0D11" }
        }
    }
    RadialGradient {
        x: hero.width * 0.92 - width / 2
        y: hero.height * 0.05 - height / 2
        width: hero.width * 1.24
        height: width
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.898, 0.125, 0.165, 0.45) }
            GradientStop { position: 0.5; color: Qt.rgba(0.898, 0.125, 0.165, 0) }
        }
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 32
        spacing: 14
        Text {
            Layout.fillWidth: true
            text: L10n.accountHeroTitle
            color: "white"
            wrapMode: Text.Wrap
            font.pixelSize: 26
            font.bold: true
        }
        Repeater {
            model: [L10n.accountHeroLine1, L10n.accountHeroLine2]
            RowLayout {
                required property string modelData
                Layout.fillWidth: true
                spacing: 10
                Icon { icon: "check_circle"; size: 20; color: "#3DD68C" }
                Text {
                    Layout.fillWidth: true
                    text: parent.modelData
                    color: "#E6E6EC"
                    wrapMode: Text.Wrap
                    font.pixelSize: AppTheme.bodySize
                }
            }
        }
        Item { Layout.fillHeight: true }
        Image {
            Layout.fillWidth: true
            Layout.preferredHeight: 250
            source: "qrc:/assets/images/account_hero.png"
            fillMode: Image.PreserveAspectFit
            sourceSize.height: 500
            smooth: true
            mipmap: true
        }
    }
}
