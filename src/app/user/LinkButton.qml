import QtQuick
import QtQuick.Controls
import Fotarium

// A text button of the account screens ("注册", "返回登录界面", ...).
Button {
    id: button
    property real fontSize: 15
    property bool strong: false
    flat: true
    font.pixelSize: Math.round(fontSize)
    font.bold: strong
    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        font: button.font
        // Theme colours that stay readable on the screen's background in light and dark.
        color: button.strong ? ThemeProvider.link : ThemeProvider.onSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
