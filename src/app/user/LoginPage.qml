import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Fotarium

// The login screen: account or e-mail address with a password, or an e-mail address with a
// mailed code. No title bar and no back control.
RoutePage {
    id: page
    objectName: "loginPage"

    readonly property real h: height
    readonly property real w: width
    readonly property real fieldWidth: AppGlobal.bigScreen ? w * 0.3 : w * 0.9

    LoginPageController {
        id: controller
        objectName: "loginController"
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

            Item {
                width: parent.width
                height: page.h * 0.2
                Image {
                    objectName: "headImage"
                    anchors.centerIn: parent
                    width: page.h * 0.2
                    height: width
                    source: "qrc:/Fotarium/assets/images/beauty_head.png"
                    sourceSize: Qt.size(width, height)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: page.h * 0.2
                    height: width
                    radius: width / 2
                    color: "transparent"
                    border.width: 3
                    border.color: ThemeProvider.primary
                }
            }

            Item {
                width: parent.width
                height: page.h * 0.12
                TabBar {
                    id: modeSwitch
                    objectName: "modeSwitch"
                    anchors.centerIn: parent
                    width: parent.width
                    currentIndex: controller.loginMode
                    onCurrentIndexChanged: controller.loginMode = currentIndex
                    background: Item {}
                    TabButton {
                        objectName: "accountModeTab"
                        text: "账号密码登录"
                        font.pixelSize: 17
                    }
                    TabButton {
                        objectName: "emailModeTab"
                        text: "邮箱登录"
                        font.pixelSize: 17
                    }
                }
            }

            StackLayout {
                objectName: "modeArea"
                width: parent.width
                height: page.h * 0.35
                currentIndex: controller.loginMode

                // Account or e-mail address and password.
                Column {
                    spacing: 16
                    AccountTextField {
                        id: accountField
                        objectName: "accountOrEmailField"
                        width: parent.width
                        iconName: "person"
                        placeholderText: "账号或邮箱"
                        value: controller.accountOrEmail
                        focus: controller.loginMode === 0
                        onEdited: (text) => controller.editAccountOrEmail(text)
                        onClearRequested: controller.clearAccountOrEmail()
                        onAccepted: controller.onPasswordLogin()
                        KeyNavigation.tab: passwordField
                    }
                    AccountTextField {
                        id: passwordField
                        objectName: "passwordField"
                        width: parent.width
                        iconName: "lock"
                        placeholderText: "密码 (6-30位字母、数字)"
                        echoMode: TextInput.Password
                        passwordCharacter: "•"
                        value: controller.password
                        onEdited: (text) => controller.editPassword(text)
                        onClearRequested: controller.clearPassword()
                        onAccepted: controller.onPasswordLogin()
                    }
                    Item { width: 1; height: 8 }
                    AccountButton {
                        objectName: "passwordLoginButton"
                        width: parent.width
                        text: "登录"
                        busy: controller.busy
                        onClicked: controller.onPasswordLogin()
                    }
                }

                // E-mail address and mailed code.
                Column {
                    spacing: 16
                    AccountTextField {
                        id: emailField
                        objectName: "emailField"
                        width: parent.width
                        iconName: "email"
                        placeholderText: "输入邮箱"
                        inputMethodHints: Qt.ImhEmailCharactersOnly
                        clearable: false
                        value: controller.emailText
                        focus: controller.loginMode === 1
                        onEdited: (text) => controller.editEmail(text)
                        onAccepted: codeField.forceActiveFocus()
                        trailing: Row {
                            spacing: 8
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 1
                                height: 24
                                color: "#9E9E9E"
                            }
                            Button {
                                objectName: "sendCodeButton"
                                flat: true
                                text: controller.sendText
                                focusPolicy: Qt.NoFocus
                                font.pixelSize: 15
                                contentItem: Label {
                                    textFormat: Text.PlainText
                                    text: controller.sendText
                                    font.pixelSize: 15
                                    color: controller.countdown < 1 ? ThemeProvider.primaryText : ThemeProvider.hint
                                    verticalAlignment: Text.AlignVCenter
                                }
                                onClicked: controller.onSendAuthCode()
                            }
                        }
                    }
                    AccountTextField {
                        id: codeField
                        objectName: "authCodeField"
                        width: parent.width
                        iconName: "keyboard"
                        placeholderText: "输入验证码"
                        inputMethodHints: Qt.ImhDigitsOnly
                        value: controller.authCode
                        onEdited: (text) => controller.editAuthCode(text)
                        onClearRequested: controller.clearAuthCode()
                        onAccepted: controller.onEmailLogin()
                    }
                    Item { width: 1; height: 8 }
                    AccountButton {
                        objectName: "emailLoginButton"
                        width: parent.width
                        text: "登录"
                        busy: controller.busy
                        onClicked: controller.onEmailLogin()
                    }
                }
            }

            LinkButton {
                objectName: "registerButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "注册"
                strong: true
                onClicked: controller.toRegister()
            }
            LinkButton {
                objectName: "forgetPasswordButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "忘记账号密码?"
                onClicked: controller.toForgetPassword()
            }
        }
    }
}
