import QtQuick
import QtQuick.Controls

// A text button of the account screens ("注册", "返回登录界面", ...).
Button {
    id: button
    property real fontSize: 15
    property bool strong: false
    flat: true
    font.pixelSize: fontSize
    font.bold: strong
    contentItem: Label {
        text: button.text
        font: button.font
        color: button.strong ? "#1E88E5" : button.palette.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
