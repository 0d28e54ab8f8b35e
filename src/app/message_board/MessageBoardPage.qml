import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The message board: post a note, read the notes and their replies, reply to a note.
RoutePage {
    id: page
    objectName: "messageBoardPage"
    header: CentredAppBar { title: "留言板" }

    // Passed to the reply page by this name: inside it, "controller" is its own property.
    readonly property alias boardController: controller
    readonly property real w: width
    readonly property real h: height
    readonly property bool big: AppGlobal.bigScreen

    MessageBoardController {
        id: controller
        onReplyPageRequested: (index) => replyPage.openFor(index)
        onReplyFinished: (close) => { if (close) replyPage.close() }
    }

    Component.onCompleted: controller.getImageDataFromServerAsync()
    Connections {
        // A new layout or theme redraws the board, which reloads it.
        target: AppGlobal
        function onBigScreenChanged() { controller.getImageDataFromServerAsync() }
    }
    Connections {
        target: ThemeProvider
        function onChanged() { controller.getImageDataFromServerAsync() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: page.big ? 100 : 10
        anchors.rightMargin: page.big ? 100 : 10
        spacing: 0

        Item { Layout.preferredHeight: page.h * 0.01 }
        MessageInput {
            objectName: "noteInput"
            Layout.fillWidth: true
            placeholderText: "欢迎提供建议和反馈"
            fontSize: page.h * 0.02
            text: controller.noteText
            onTextChanged: controller.noteText = text
        }
        Item { Layout.preferredHeight: page.h * 0.01 }
        BoxButton {
            objectName: "sendButton"
            text: "发送"
            boxWidth: page.h * 0.1
            boxHeight: page.h * 0.05
            onClicked: controller.sendText()
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 20
            height: 1
            color: ThemeProvider.primary
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                anchors.centerIn: parent
                running: !controller.loaded
                visible: running
            }
            ListView {
                id: list
                objectName: "noteList"
                anchors.fill: parent
                anchors.leftMargin: 5
                anchors.rightMargin: 5
                visible: controller.loaded
                clip: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                model: controller.notes
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AlwaysOn
                    width: page.w * 0.01
                    contentItem: Rectangle {
                        implicitWidth: page.w * 0.01
                        radius: 8
                        color: ThemeProvider.primary
                    }
                }
                delegate: MessageTile {
                    width: ListView.view.width - page.w * 0.01
                    indent: isReply ? (page.big ? 60 : 30) : 0
                    onTapped: if (!isReply) controller.popReplyDialog(note)
                }
            }
        }
    }

    ReplyPage {
        id: replyPage
        controller: page.boardController
        big: page.big
    }
}
