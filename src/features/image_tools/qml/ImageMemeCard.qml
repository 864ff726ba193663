import QtQuick
import QtQuick.Layouts
import Zuvo

// The meme's top and bottom captions.
OptionCard {
    id: card
    property ImageToolController tool
    title: L10n.toolImgMemeTitle

    OptionTextField {
        objectName: "memeTopText"
        Layout.fillWidth: true
        placeholderText: L10n.imgTopText
        text: card.tool.topText
        onEdited: function(t) { card.tool.topText = t }
    }
    OptionTextField {
        objectName: "memeBottomText"
        Layout.fillWidth: true
        placeholderText: L10n.imgBottomText
        text: card.tool.bottomText
        onEdited: function(t) { card.tool.bottomText = t }
    }
}
