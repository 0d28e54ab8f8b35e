import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The reply page: slides up from the bottom over the board.
Popup {
    id: popup
    objectName: "replyPage"
    property MessageBoardController controller
    property bool big: true

    parent: Overlay.overlay
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    Overlay.modal: ModalDim {}
    closePolicy: Popup.CloseOnEscape
    enter: Transition { NumberAnimation { property: "y"; from: popup.height; to: 0; duration: 250; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "y"; from: 0; to: popup.height; duration: 200; easing.type: Easing.InCubic } }
    onOpened: replyInput.forceInputFocus()
    onClosed: if (controller) controller.replyPageClosed()

    background: Rectangle { color: ThemeProvider.background }

    contentItem: ColumnLayout {
        spacing: 0
        CentredAppBar {
            Layout.fillWidth: true
            title: ""
            showBack: false
            ToolButton {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "返回"
                display: AbstractButton.IconOnly
                icon.source: "qrc:/Fotarium/assets/icons/back.svg"
                icon.color: ThemeProvider.onPrimary
                onClicked: popup.close()
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: popup.width * (popup.big ? 0.2 : 0.01)
            Layout.rightMargin: popup.width * (popup.big ? 0.2 : 0.01)
            spacing: 0
            Item { Layout.preferredHeight: popup.height * 0.01 }
            MessageInput {
                id: replyInput
                objectName: "replyInput"
                Layout.fillWidth: true
                placeholderText: popup.controller ? popup.controller.replyHint : ""
                fontSize: popup.height * 0.02
                text: popup.controller ? popup.controller.replyText : ""
                onTextChanged: if (popup.controller) popup.controller.replyText = text
            }
            Item { Layout.preferredHeight: popup.height * 0.01 }
            BoxButton {
                objectName: "replyButton"
                text: "回复"
                boxWidth: popup.height * 0.1
                boxHeight: popup.height * 0.05
                onClicked: popup.controller.sendReply()
            }
        }
        Item { Layout.fillHeight: true }
    }
}
