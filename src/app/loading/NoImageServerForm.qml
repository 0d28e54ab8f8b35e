import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// Said on the loading screen when the server names no image server, with a button to ask again.
ColumnLayout {
    id: form
    required property LoadDataPageController controller
    property real textSize: 16

    spacing: textSize / 2
    Label {
        objectName: "noImageServerText"
        textFormat: Text.PlainText
        text: "没有可用的图片服务器, 请稍后重试"
        font.pixelSize: Math.round(form.textSize)
        Layout.alignment: Qt.AlignHCenter
    }
    Button {
        objectName: "retryImageServersButton"
        text: "重试"
        enabled: !form.controller.running
        Layout.alignment: Qt.AlignHCenter
        onClicked: form.controller.retryImageServers()
    }
}
