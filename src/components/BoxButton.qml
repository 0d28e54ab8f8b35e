import QtQuick
import QtQuick.Controls
import Fotarium

// A button drawn as a box in the primary colour with bold text.
AbstractButton {
    id: button
    property real boxWidth: 100
    property real boxHeight: 44
    implicitWidth: boxWidth
    implicitHeight: boxHeight
    background: Rectangle {
        radius: 10
        color: button.down ? Qt.darker(ThemeProvider.primary, 1.2) : ThemeProvider.primary
    }
    contentItem: Label {
        textFormat: Text.PlainText
        text: button.text
        font.bold: true
        font.pixelSize: Math.round(button.boxHeight * 0.4)
        color: ThemeProvider.onPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
