import QtQuick
import QtQuick.Controls
import Fotarium

// Password change of the signed-in user.
RoutePage {
    id: page
    objectName: "modifyPasswordPage"

    readonly property real h: height
    readonly property real w: width
    readonly property real fieldWidth: AppGlobal.bigScreen ? w * 0.3 : w * 0.9

    header: CentredAppBar {
        title: "修改密码"
    }

    ModifyPasswordPageController {
        id: controller
        objectName: "modifyPasswordController"
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: page.fieldWidth

        Item { width: 1; height: page.h * 0.1 }
        AccountTextField {
            objectName: "oldPasswordField"
            width: parent.width
            iconName: "lock"
            placeholderText: "旧密码(6-30位字母、数字)"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            value: controller.oldPassword
            focus: true
            onEdited: (text) => controller.editOldPassword(text)
            onClearRequested: controller.editOldPassword("")
            onAccepted: controller.onModify()
        }
        AccountTextField {
            objectName: "newPasswordField"
            width: parent.width
            iconName: "lock"
            placeholderText: "新密码(6-30位字母、数字)"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            value: controller.newPassword
            onEdited: (text) => controller.editNewPassword(text)
            onClearRequested: controller.editNewPassword("")
            onAccepted: controller.onModify()
        }
        AccountTextField {
            objectName: "confirmPasswordField"
            width: parent.width
            iconName: "lock"
            placeholderText: "确认密码(6-30位字母、数字)"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            value: controller.confirmPassword
            onEdited: (text) => controller.editConfirmPassword(text)
            onClearRequested: controller.editConfirmPassword("")
            onAccepted: controller.onModify()
        }
        Item { width: 1; height: page.h * 0.05 }
        AccountButton {
            objectName: "modifyButton"
            width: parent.width
            text: "修改"
            fontSize: page.h * 0.022
            busy: controller.busy
            onClicked: controller.onModify()
        }
        Item { width: 1; height: page.h * 0.03 }
    }
}
