import QtQuick
import QtQuick.Controls
import Fotarium

// A one-line field outlined all round, with a label that sits inside the empty field and
// floats up into a gap of the outline while the field has the focus or holds text. (The
// Material style of this Qt draws only an underlined field.)
TextField {
    id: field

    property string label
    // The colour behind the field: the gap in the outline under the floated label.
    property color gapColor: ThemeProvider.background
    readonly property bool floated: activeFocus || text.length > 0 || preeditText.length > 0
    readonly property real labelOffset: 8

    placeholderText: ""
    Accessible.name: label
    font.pixelSize: 16
    topInset: labelOffset
    topPadding: labelOffset + 16
    bottomPadding: 16
    leftPadding: 14
    rightPadding: 14

    background: Item {
        implicitWidth: 200
        implicitHeight: 52
        Rectangle {
            objectName: "fieldOutline"
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? ThemeProvider.primary
                                            : (field.hovered ? ThemeProvider.onSurface : ThemeProvider.hint)
        }
        // Cuts the outline behind the floated label.
        Rectangle {
            visible: field.floated && field.label !== ""
            x: floatingLabel.x - 4
            y: -1
            width: floatingLabel.width + 8
            height: 3
            color: field.gapColor
        }
    }

    Label {
        id: floatingLabel
        objectName: "floatingLabel"
        text: field.label
        textFormat: Text.PlainText
        x: field.floated ? 10 : field.leftPadding
        y: field.floated ? field.labelOffset - height / 2
                         : field.labelOffset + (field.height - field.labelOffset - height) / 2
        font.pixelSize: field.floated ? 12 : field.font.pixelSize
        color: field.activeFocus ? ThemeProvider.primaryText : ThemeProvider.hint
        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on font.pixelSize { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
}
