import QtQuick
import QtQuick.Controls
import Fotarium

// Password recovery: the server mails the login data of the account bound to an address.
RoutePage {
    id: page
    objectName: "forgetPasswordPage"

    readonly property real h: height
    readonly property real w: width
    readonly property real fieldWidth: AppGlobal.bigScreen ? w * 0.3 : w * 0.9

    ForgetPasswordPageController {
        id: controller
        objectName: "forgetPasswordController"
    }

    Column {
        anchors.centerIn: parent
        width: page.fieldWidth

        Label {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "查询账号密码"
            font.bold: true
            font.pixelSize: Math.round(page.h * 0.03)
        }
        Item { width: 1; height: page.h * 0.1 }
        AccountTextField {
            objectName: "emailField"
            width: parent.width
            iconName: "email"
            placeholderText: "邮箱"
            inputMethodHints: Qt.ImhEmailCharactersOnly
            value: controller.email
            focus: true
            onEdited: (text) => controller.editEmail(text)
            onClearRequested: controller.editEmail("")
            onAccepted: controller.onQuery()
        }
        Item { width: 1; height: page.h * 0.02 }
        AccountButton {
            objectName: "queryButton"
            width: parent.width
            text: "查询"
            busy: controller.busy
            onClicked: controller.onQuery()
        }
        Item { width: 1; height: page.h * 0.05 }
        LinkButton {
            objectName: "backToLoginButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "返回登录界面"
            strong: true
            fontSize: page.h * 0.015
            onClicked: controller.toLogin()
        }
    }
}
