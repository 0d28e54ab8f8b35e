import QtQuick
import QtQuick.Controls
import Fotarium

// A titled list of search words as chips; a tap on a chip opens its results. With a clear
// action, the header offers "清空历史" while the list is not empty.
Item {
    id: area
    property string title
    property var words: []
    property bool clearable: false
    readonly property var shownWords: (words || []).filter(w => w !== undefined && w !== null && String(w) !== "")
    signal clearRequested()
    signal wordClicked(string word)

    Item {
        id: headerRow
        width: parent.width
        height: 30
        Label {
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: area.title
            font.pixelSize: 12
        }
        MouseArea {
            // The whole end of the header answers a tap, the button above it included; a screen
            // reader meets that button itself.
            Accessible.ignored: true
            anchors.right: parent.right
            width: parent.width / 2
            height: parent.height
            onClicked: if (area.clearable && area.shownWords.length > 0) area.clearRequested()
        }
        AbstractButton {
            id: clearButton
            objectName: "clearHistory"
            visible: area.clearable && area.shownWords.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: "清空历史"
            Accessible.name: text
            Accessible.onPressAction: clicked()
            contentItem: Label {
                textFormat: Text.PlainText
                text: clearButton.text
                color: "grey"
                font.pixelSize: 12
            }
            onClicked: area.clearRequested()
        }
    }
    Flickable {
        anchors.top: headerRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        contentHeight: flow.height
        clip: true
        ScrollBar.vertical: ScrollBar {}
        Flow {
            id: flow
            width: parent.width
            spacing: 8
            Repeater {
                model: area.shownWords
                Rectangle {
                    id: chip
                    required property var modelData
                    objectName: "chip_" + modelData
                    readonly property real natural: chipText.implicitWidth + 20
                    width: Math.min(natural, flow.width)
                    height: 28
                    radius: 10
                    color: "#E0E0E0"
                    Accessible.role: Accessible.Button
                    Accessible.name: String(modelData)
                    Accessible.onPressAction: area.wordClicked(String(chip.modelData))
                    Label {
                        id: chipText
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: chip.modelData
                        font.pixelSize: 12
                        color: "black"
                        scale: Math.min(1, (flow.width - 20) / Math.max(1, implicitWidth))
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: area.wordClicked(String(chip.modelData))
                    }
                }
            }
        }
    }
}
