import QtQuick
import QtQuick.Layouts
import Zuvo

// Quarter turns, flips and a free angle.
OptionCard {
    id: card
    property ImageToolController tool
    title: L10n.toolImgRotateTitle

    Flow {
        Layout.fillWidth: true
        spacing: 8
        ZButton {
            objectName: "rotateTurnLeft"
            variant: "outlined"
            iconName: "rotate_left"
            text: L10n.imgTurnLeft
            onClicked: card.tool.turnLeft()
        }
        ZButton {
            objectName: "rotateTurnRight"
            variant: "outlined"
            iconName: "rotate_right"
            text: L10n.imgTurnRight
            onClicked: card.tool.turnRight()
        }
        ZButton {
            objectName: "rotateFlipHorizontal"
            variant: "outlined"
            iconName: "flip"
            text: L10n.imgFlipHorizontal
            onClicked: card.tool.toggleFlipHorizontal()
        }
        ZButton {
            objectName: "rotateFlipVertical"
            variant: "outlined"
            iconName: "flip"
            text: L10n.imgFlipVertical
            onClicked: card.tool.toggleFlipVertical()
        }
    }
    LabeledSlider {
        Layout.fillWidth: true
        label: L10n.imgAngle
        value: card.tool.angle
        min: -45
        max: 45
        format: function(v) { return Math.round(v) + "°" }
        onChanged: function(v) { card.tool.angle = v }
    }
}
