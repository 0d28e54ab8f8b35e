import QtQuick
import QtQuick.Controls
import Fotarium

// A multi-line input of up to five lines, outlined with round corners.
ScrollView {
    id: input
    property alias text: area.text
    property alias placeholderText: area.placeholderText
    property real fontSize: 16
    function forceInputFocus() { area.forceActiveFocus() }

    implicitHeight: Math.min(area.implicitHeight, fontSize * 1.4 * 5 + 24)
    TextArea {
        id: area
        font.pixelSize: Math.round(input.fontSize)
        wrapMode: TextEdit.Wrap
        placeholderTextColor: ThemeProvider.hint
        Accessible.name: placeholderText
        background: Rectangle {
            radius: 20
            color: "transparent"
            border.width: area.activeFocus ? 2 : 1
            border.color: area.activeFocus ? ThemeProvider.primary : "grey"
        }
        leftPadding: 16
        rightPadding: 16
        topPadding: 12
        bottomPadding: 12
    }
}
