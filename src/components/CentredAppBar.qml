import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// A screen's app bar: the back button and a centred title.
ToolBar {
    id: bar
    property string title
    property bool showBack: true
    Material.foreground: ThemeProvider.onPrimary
    // The bar's children are anchored, so they give it no height of its own.
    implicitHeight: 56
    background: Rectangle { color: ThemeProvider.primary }

    ToolButton {
        objectName: "backButton"
        visible: bar.showBack
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: "返回"
        Accessible.name: text
        display: AbstractButton.IconOnly
        icon.source: "qrc:/Fotarium/assets/icons/back.svg"
        icon.color: ThemeProvider.onPrimary
        ToolTip.visible: hovered
        ToolTip.text: text
        onClicked: RouteManager.pop()
    }
    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: bar.title
        font.pixelSize: 20
        font.bold: true
        color: ThemeProvider.onPrimary
    }
}
