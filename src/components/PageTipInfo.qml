import QtQuick
import Fotarium

// A full page with nothing but a centred white text (used for load failures).
Item {
    property string text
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
