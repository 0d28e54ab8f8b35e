import QtQuick
import QtQuick.Controls
import Fotarium

// A modal panel centred over the window that a tap outside does not close; its close button
// sits below it.
Popup {
    id: panel
    property bool open: false
    default property alias content: holder.data
    signal closeRequested()

    visible: open
    modal: true
    closePolicy: Popup.NoAutoClose
    parent: Overlay.overlay
    anchors.centerIn: parent
    padding: 0
    background: Item {}
    Overlay.modal: ModalDim {}

    // Escape closes the panel as its close button does.
    Shortcut {
        sequence: "Escape"
        enabled: panel.visible
        onActivated: panel.closeRequested()
    }

    contentItem: Column {
        spacing: 16
        Rectangle {
            color: AppGlobal.bkColor
            radius: 12
            width: holder.childrenRect.width + 48
            height: holder.childrenRect.height + 48
            Item {
                id: holder
                x: 24
                y: 24
                width: childrenRect.width
                height: childrenRect.height
            }
        }
        RoundButton {
            objectName: "panelCloseButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "关闭"
            Accessible.name: text
            display: AbstractButton.IconOnly
            icon.source: "qrc:/Fotarium/assets/icons/close.svg"
            ToolTip.visible: hovered
            ToolTip.text: text
            onClicked: panel.closeRequested()
        }
    }
}
