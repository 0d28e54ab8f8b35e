import QtQuick
import QtQuick.Controls
import Fotarium

// The server's notice over the loading screen, open while the controller says so.
CentredPanel {
    id: panel
    required property LoadDataPageController controller

    objectName: "noticePanel"
    open: controller.noticeOpen
    onCloseRequested: controller.noticeOpen = false
    Column {
        spacing: 10
        width: Math.min(panel.parent ? panel.parent.width * 0.6 : 720, 720)
        Label {
            textFormat: Text.PlainText
            text: "通知"
            font.bold: true
            font.pixelSize: 20
            color: "white"
        }
        Label {
            objectName: "noticeText"
            width: parent.width
            text: ServerInfo.notice
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
        }
    }
}
