import QtQuick
import QtQuick.Controls
import Fotarium

// Said in place of the notes when the board could not be loaded; a tap (or Enter) tries again.
AbstractButton {
    id: failure
    objectName: "boardLoadFailure"
    signal retry()

    text: "留言加载失败, 点击重试"
    Accessible.name: text
    Accessible.onPressAction: retry()
    padding: 16
    onClicked: retry()
    Keys.onReturnPressed: retry()
    Keys.onEnterPressed: retry()
    // The failure takes the keyboard focus, so F5 and Enter reach the board at once.
    onVisibleChanged: if (visible) forceActiveFocus()

    contentItem: Column {
        spacing: 8
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: failure.text
            textFormat: Text.PlainText
            font.pixelSize: 18
            color: ThemeProvider.primaryText
        }
        Label {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "或按F5刷新"
            font.pixelSize: 14
            color: ThemeProvider.hint
        }
    }
    background: Rectangle {
        radius: 10
        color: "transparent"
        border.width: failure.visualFocus || failure.hovered ? 1 : 0
        border.color: ThemeProvider.primary
    }
}
