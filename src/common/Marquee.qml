import QtQuick
import Fotarium

// One line of text running leftwards without end across a strip. The strip is an endless row
// of text copies, each followed by blank space; only the copies in view are built. The user
// cannot scroll it: the controller alone moves it. A scrim of the page colour lies under the
// text, which keeps its colour and stays readable over whatever the strip runs across.
Item {
    id: strip
    objectName: "marquee"

    property string text

    // Exposed for tests and for the page that shows the strip.
    readonly property alias controller: controller

    clip: true
    implicitHeight: 30

    MarqueeController {
        id: controller
        text: strip.text
        font: probe.font
        attached: strip.width > 0
    }

    Rectangle {
        objectName: "marqueeScrim"
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(ThemeProvider.background.r, ThemeProvider.background.g, ThemeProvider.background.b, 0.78)
    }

    // Carries the text style; the controller measures with it.
    Text {
        id: probe
        textFormat: Text.PlainText
        visible: false
        font.pixelSize: 16
        font.weight: Font.Bold
    }

    readonly property real passLength: Math.max(1, controller.passLength)
    readonly property int firstCopy: Math.floor(controller.offset / passLength)

    Repeater {
        model: Math.ceil(strip.width / strip.passLength) + 2
        delegate: Text {
            required property int index
            objectName: "marqueeCopy"
            x: (strip.firstCopy + index) * strip.passLength - controller.offset
            anchors.top: parent.top
            text: strip.text
            textFormat: Text.PlainText
            font: probe.font
            color: ThemeProvider.onSurface
            wrapMode: Text.NoWrap
            LayoutMirroring.enabled: false
        }
    }

    // The loop begins once the strip has been laid out and drawn.
    Component.onCompleted: Qt.callLater(controller.start)
    onWidthChanged: if (width > 0 && !controller.running) Qt.callLater(controller.start)
}
