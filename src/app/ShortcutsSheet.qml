import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The keys of the screen in front, one row each: the keys, then what they do.
Dialog {
    id: sheet
    objectName: "shortcutsSheet"
    property string kind
    property bool pushed: false
    required property KeyboardShortcuts shortcuts

    anchors.centerIn: parent
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) * 0.9)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) * 0.9)
    title: shortcuts.sheetTitle(kind)
    Overlay.modal: ModalDim {}

    ListView {
        id: rows
        objectName: "shortcutRows"
        anchors.fill: parent
        implicitHeight: contentHeight
        clip: true
        model: sheet.visible ? sheet.shortcuts.sheet(sheet.kind, sheet.pushed) : []
        ScrollBar.vertical: ScrollBar { }
        delegate: RowLayout {
            required property var modelData
            width: rows.width
            spacing: 16
            Label {
                Layout.preferredWidth: rows.width * 0.45
                text: modelData.keys
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: modelData.effect
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "shortcutsSheetClose"
            text: "关闭"
            Accessible.name: text
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.visible
        onActivated: sheet.accept()
    }
}
