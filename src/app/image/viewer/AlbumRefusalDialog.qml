import QtQuick
import QtQuick.Controls
import Fotarium

// The server refused the album: its reason under the title "提示", closed by "确定".
Dialog {
    id: dialog
    property alias info: infoLabel.text
    objectName: "refusalDialog"
    title: "提示"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, (parent ? parent.width : 420) * 0.9)
    Overlay.modal: ModalDim {}

    // Enter presses "确定".
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: dialog.visible
        onActivated: dialog.accept()
    }

    Label {
        id: infoLabel
        objectName: "refusalInfo"
        width: parent.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    footer: DialogButtonBox {
        Button {
            objectName: "refusalOk"
            text: "确定"
            Accessible.name: text
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
