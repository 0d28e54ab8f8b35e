import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// The filled action button of the account forms; shows progress while a request is out.
Button {
    id: button
    property bool busy: false
    property real fontSize: 16
    implicitHeight: 50
    enabled: !busy
    highlighted: true
    Material.foreground: ThemeProvider.onPrimary
    // Drawn here rather than through the style, so the fill follows the scheme in every state.
    background: Rectangle {
        implicitHeight: 50
        radius: 4
        color: button.down ? Qt.darker(ThemeProvider.primary, 1.15)
             : button.hovered ? Qt.lighter(ThemeProvider.primary, 1.08) : ThemeProvider.primary
        opacity: button.enabled ? 1 : 0.6
    }
    font.pixelSize: Math.round(fontSize)
    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Label {
            id: label
            textFormat: Text.PlainText
            anchors.centerIn: parent
            visible: !button.busy
            text: button.text
            font: button.font
            color: ThemeProvider.onPrimary
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            width: 32
            height: 32
            Material.accent: ThemeProvider.onPrimary
        }
    }
}
