import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Fotarium

// The user centre, sliding in from the start side: the signed-in user's data, the entries to
// the user's own pages and the login or logout button. An entry opens its screen over the main
// frame; coming back finds the drawer still open.
HostedDrawer {
    id: drawer
    objectName: "customDrawer"
    edge: Qt.LeftEdge
    width: (Overlay.overlay ? Overlay.overlay.width : 0) * (AppGlobal.bigScreen ? 0.25 : 0.8)
    height: Overlay.overlay ? Overlay.overlay.height : 0

    CustomDrawerController {
        id: controller
        objectName: "customDrawerController"
    }

    contentItem: ColumnLayout {
        spacing: 0

        Rectangle {
            objectName: "drawerHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: headerLines.implicitHeight + 56
            color: ThemeProvider.primary
            Column {
                id: headerLines
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 20
                spacing: 10
                Repeater {
                    model: [
                        { name: "drawerAccount", label: "账号:", value: controller.account },
                        { name: "drawerNickName", label: "用户名:", value: controller.nickName },
                        { name: "drawerEmail", label: "邮箱:", value: controller.email },
                        { name: "drawerRegisterTime", label: "注册时间:", value: controller.registerTime }
                    ]
                    delegate: Label {
                        required property var modelData
                        objectName: modelData.name
                        width: headerLines.width
                        text: modelData.label + modelData.value
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: ThemeProvider.onPrimary
                        font.pixelSize: 16
                    }
                }
            }
        }

        Repeater {
            model: controller.entries
            delegate: DrawerEntryButton {
                required property var modelData
                required property int index
                objectName: "drawerEntry_" + index
                Layout.fillWidth: true
                text: modelData.text
                iconName: modelData.icon
                onClicked: controller.openEntry(index)
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            objectName: "loginButton"
            Layout.fillWidth: true
            Layout.margins: 16
            implicitHeight: 50
            text: controller.loginButtonText
            highlighted: true
            Material.background: ThemeProvider.primary
            Material.foreground: ThemeProvider.onPrimary
            font.pixelSize: 16
            onClicked: controller.onLoginButton()
        }
    }
}
