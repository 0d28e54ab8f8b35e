import QtQuick
import QtQuick.Controls
import Fotarium

// Binding an e-mail address to the account. With "showAppbar" false (inside the main frame's
// prompt) the screen has no title bar.
RoutePage {
    id: page
    objectName: "bingEmailPage"

    readonly property bool showAppbar: controller.showAppbar(page.arguments)
    // Sizes are fractions of the window; inside the prompt's panel the prompt gives them.
    property real h: height
    property real w: width
    readonly property real formWidth: content.width
    readonly property real formHeight: content.implicitHeight
    readonly property real fieldWidth: AppGlobal.bigScreen ? w * 0.3 : w * 0.9

    header: showAppbar ? appBar : null

    CentredAppBar {
        id: appBar
        objectName: "bingEmailAppBar"
        visible: page.showAppbar
        title: "绑定邮箱"
    }

    BingEmailPageController {
        id: controller
        objectName: "bingEmailController"
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: page.fieldWidth

        Label {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "绑定邮箱"
            font.bold: true
            font.pixelSize: Math.round(page.h * 0.03)
        }
        Item { width: 1; height: page.h * 0.02 }
        Label {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "方便找回账号和密码或使用邮箱登录"
            font.pixelSize: Math.round(page.h * 0.02)
        }
        Item { width: 1; height: page.h * 0.02 }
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
            objectName: "bindButton"
            width: parent.width
            text: "确定"
            busy: controller.busy
            onClicked: controller.onQuery()
        }
        Item { width: 1; height: page.h * 0.02 }
    }
}
