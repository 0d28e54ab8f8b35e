import QtQuick
import QtQuick.Controls
import Fotarium

// Markdown delivered with the application, in a rounded box that scrolls within itself.
Rectangle {
    id: box
    property string markdown
    property bool alwaysShowScrollBar: false
    property real scrollBarThickness: 8
    radius: 12
    color: ThemeProvider.surface
    clip: true

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.margins: 16
        ScrollBar.vertical: ScrollBar {
            parent: scroller
            anchors.right: parent.right
            height: scroller.height
            policy: box.alwaysShowScrollBar ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
            width: box.scrollBarThickness
            contentItem: Rectangle {
                implicitWidth: box.scrollBarThickness
                radius: width / 2
                color: box.alwaysShowScrollBar ? ThemeProvider.primary : "grey"
            }
        }
        TextArea {
            objectName: "markdownText"
            readOnly: true
            textFormat: TextEdit.MarkdownText
            text: box.markdown
            wrapMode: TextEdit.Wrap
            background: null
            selectByMouse: true
        }
    }
}
