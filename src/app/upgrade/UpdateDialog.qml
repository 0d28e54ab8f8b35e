import QtQuick
import QtQuick.Controls
import Fotarium

// The update dialog: nothing closes it; "升级" leads to the download page.
Dialog {
    id: dialog
    objectName: "updateDialog"
    property bool shown: false

    visible: shown
    modal: true
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width * 0.8 : 600, 640)
    title: Upgrade.dialogTitle
    Overlay.modal: ModalDim {}

    // Enter presses "升级", the dialog's one button.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: dialog.visible
        onActivated: RouteManager.push("/DownloadPage")
    }

    Column {
        width: parent.width
        spacing: 10
        Label {
            objectName: "updateInfo"
            width: parent.width
            text: ServerInfo.updateInfo
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Item {
            // Download progress, held hidden.
            visible: false
            width: parent.width
            height: 24
            ProgressBar {
                anchors.fill: parent
                value: Upgrade.downloadProgress
            }
            Label {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: Upgrade.downloadProgressText
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "upgradeButton"
            text: "升级"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: RouteManager.push("/DownloadPage")
        }
    }
}
