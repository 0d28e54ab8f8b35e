import QtQuick
import QtQuick.Controls
import Fotarium

// The registration screen: e-mail address, account name, nickname and the password twice.
RoutePage {
    id: page
    objectName: "registerPage"

    readonly property real h: height
    readonly property real w: width
    readonly property real fieldWidth: AppGlobal.bigScreen ? w * 0.3 : w * 0.9

    RegisterPageController {
        id: controller
        objectName: "registerController"
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 32)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            anchors.centerIn: parent
            width: page.fieldWidth

            Label {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: "账号注册"
                font.bold: true
                font.pixelSize: Math.round(page.h * 0.06)
            }
            Item { width: 1; height: page.h * 0.1 }

            AccountTextField {
                id: emailField
                objectName: "emailField"
                width: parent.width
                iconName: "email"
                placeholderText: "邮箱 (6-100位)"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                value: controller.email
                focus: true
                onEdited: (text) => controller.editEmail(text)
                onClearRequested: controller.editEmail("")
                onAccepted: controller.onRegister()
            }
            AccountTextField {
                objectName: "accountField"
                width: parent.width
                iconName: "person"
                placeholderText: "账号 (6-30位字母、数字、下划线)"
                value: controller.account
                onEdited: (text) => controller.editAccount(text)
                onClearRequested: controller.editAccount("")
                onAccepted: controller.onRegister()
            }
            AccountTextField {
                objectName: "nickNameField"
                width: parent.width
                iconName: "person"
                placeholderText: "用户名 (2-30位中文、字母、数字、下划线)"
                value: controller.nickName
                onEdited: (text) => controller.editNickName(text)
                onClearRequested: controller.editNickName("")
                onAccepted: controller.onRegister()
            }
            AccountTextField {
                objectName: "passwordField"
                width: parent.width
                iconName: "lock"
                placeholderText: "密码 (6-30位字母、数字)"
                echoMode: TextInput.Password
                passwordCharacter: "•"
                value: controller.password
                onEdited: (text) => controller.editPassword(text)
                onClearRequested: controller.editPassword("")
                onAccepted: controller.onRegister()
            }
            AccountTextField {
                objectName: "confirmPasswordField"
                width: parent.width
                iconName: "lock"
                placeholderText: "确认密码 (6-30位字母、数字)"
                echoMode: TextInput.Password
                passwordCharacter: "•"
                value: controller.confirmPassword
                onEdited: (text) => controller.editConfirmPassword(text)
                onClearRequested: controller.editConfirmPassword("")
                onAccepted: controller.onRegister()
            }

            Item { width: 1; height: page.h * 0.05 }
            AccountButton {
                objectName: "registerButton"
                width: parent.width
                text: "注册"
                fontSize: page.h * 0.022
                busy: controller.busy
                onClicked: controller.onRegister()
            }
            Item { width: 1; height: page.h * 0.03 }
            LinkButton {
                objectName: "backToLoginButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "返回登录界面"
                strong: true
                fontSize: page.h * 0.016
                onClicked: controller.toLogin()
            }
        }
    }
}
