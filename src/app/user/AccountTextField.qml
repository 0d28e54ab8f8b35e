import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// A form field of the account screens: a leading icon, a thin grey line beneath, a clear
// button at its end while it holds text, and room for one more trailing control. The text
// comes from the controller (`value`); every edit is handed to it through `edited`, and what
// the controller keeps after its filters is shown.
TextField {
    id: field
    property string iconName
    property string value
    property bool clearable: true
    property Component trailing: null
    signal edited(string text)
    signal clearRequested()

    // Kept in step with `value` by hand: after a refused character the controller's value may
    // not change at all, so a binding would never put the field back.
    Component.onCompleted: text = value
    onValueChanged: if (text !== value) text = value
    implicitHeight: 50
    leftPadding: 44
    rightPadding: 8 + (clearButton.visible ? clearButton.width : 0) + (trailingLoader.item ? trailingLoader.width + 8 : 0)
    topPadding: 12
    bottomPadding: 12
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    font.pixelSize: 16
    // The field's own text colour, a little faded: readable on whatever the field sits on
    // (the screen, or the dark panel of the bind-e-mail prompt).
    placeholderTextColor: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.7)
    // The hint names the field for screen readers, also once it holds text.
    Accessible.name: placeholderText

    onTextEdited: {
        const typed = text.length
        const cursor = cursorPosition
        edited(text)
        if (text === value)
            return
        // A character the filters refused vanishes; the cursor stays where the user typed.
        text = value
        cursorPosition = Math.max(0, Math.min(text.length, cursor - (typed - text.length)))
    }

    background: Item {
        implicitHeight: 50
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: field.activeFocus ? 2 : 1
            color: field.activeFocus ? ThemeProvider.primary : "#9E9E9E"
        }
    }

    IconImage {
        visible: field.iconName !== "keyboard"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        source: field.iconName && field.iconName !== "keyboard" ? "qrc:/Fotarium/assets/icons/" + field.iconName + ".svg" : ""
        sourceSize: Qt.size(24, 24)
        color: field.activeFocus ? ThemeProvider.primary : "#9E9E9E"
    }

    KeyboardIcon {
        visible: field.iconName === "keyboard"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        color: field.activeFocus ? ThemeProvider.primary : "#9E9E9E"
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        ToolButton {
            id: clearButton
            objectName: field.objectName + "Clear"
            visible: field.clearable && field.text.length > 0
            text: "清除"
            display: AbstractButton.IconOnly
            focusPolicy: Qt.NoFocus
            icon.source: "qrc:/Fotarium/assets/icons/clear.svg"
            icon.color: "#9E9E9E"
            icon.width: 20
            icon.height: 20
            implicitWidth: 36
            implicitHeight: 36
            ToolTip.visible: hovered
            ToolTip.text: text
            onClicked: field.clearRequested()
        }
        Loader {
            id: trailingLoader
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: field.trailing
        }
    }
}
