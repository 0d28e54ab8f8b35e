import QtQuick
import Fotarium

// A full page with nothing but a centred white text (used for load failures), on the dark
// grey of the panels so that it reads in the light theme too.
Rectangle {
    property string text
    color: AppGlobal.bkColor
    Text {
        anchors.centerIn: parent
        width: parent.width
        text: parent.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
