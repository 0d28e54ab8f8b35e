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
        onReplyPageRequested: (index) => replyPage.open()
        onReplyFinished: (close) => { if (close) replyPage.close() }
        onReplyTargetVanished: replyPage.close()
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

    // F5 loads the board again, as it does on the main frame.
    focus: true
    StackView.onActivated: forceActiveFocus()
    Connections {
        // The failure held the keyboard; once it goes, the board takes it back for F5.
        target: controller
        function onFailedChanged() { if (!controller.failed && !page.activeFocus) page.forceActiveFocus() }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F5 && !event.isAutoRepeat) {
            controller.getImageDataFromServerAsync()
            event.accepted = true
        }
    }

    // Until the board has loaded once, its whole body is the progress indicator (or, when no
    // answer came, the failure with its retry); later they stand in the list's place.
    BusyIndicator {
        objectName: "boardLoading"
        parent: controller.everLoaded ? listArea : page.contentItem
        anchors.centerIn: parent
        running: !controller.loaded && !controller.failed
        visible: running
    }
    BoardLoadFailure {
        parent: controller.everLoaded ? listArea : page.contentItem
        anchors.centerIn: parent
        visible: controller.failed
        onRetry: controller.getImageDataFromServerAsync()
    }

    ColumnLayout {
        objectName: "boardBody"
        anchors.fill: parent
        anchors.leftMargin: page.big ? 100 : 10
        anchors.rightMargin: page.big ? 100 : 10
        spacing: 0
        visible: controller.everLoaded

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
            id: listArea
            Layout.fillWidth: true
            Layout.fillHeight: true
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
                ScrollBar.vertical: ThemedScrollBar {
                    thickness: page.w * 0.01
                    radius: 8
                }
                delegate: MessageTile {
                    width: ListView.view.width - page.w * 0.01
                    indent: isReply ? (page.big ? 60 : 30) : 0
                    // Entries (a note with its replies) are divided; a note and its replies not.
                    dividerAbove: !isReply && note > 0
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
