import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The bare references of the home page: a banner ListView of covers, three in view, that
// slides one card on every 5 s (500 ms each), and below it (withGrid) every one of the given
// covers as a plain Image at the tiles' size, with a Chinese line for the same fonts.
ApplicationWindow {
    id: window
    width: 1800
    height: 960
    visible: true

    property var bannerCovers: []
    property var gridCovers: []
    property bool withGrid: true
    property bool sliding: true
    property size tileSize: Qt.size(300, 450)
    property int shown: 0 // grid covers drawn
    signal slid()

    Label {
        id: line
        text: "推荐  最新  写真"
        font.bold: true
        x: 12
        y: 4
    }

    ListView {
        id: banner
        objectName: "referenceBanner"
        y: line.height + 8
        width: parent.width
        height: 0.333 * window.height
        orientation: ListView.Horizontal
        clip: true
        model: window.bannerCovers
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 500
        delegate: Image {
            required property string modelData
            width: banner.width / 3
            height: banner.height
            source: modelData
            sourceSize: Qt.size(width, height)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        onCurrentIndexChanged: window.slid()
    }

    Timer {
        interval: 5000
        repeat: true
        running: window.sliding && banner.count > 1
        onTriggered: banner.currentIndex = (banner.currentIndex + 1) % banner.count
    }

    Flickable {
        visible: window.withGrid
        anchors.top: banner.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: flow.height
        clip: true
        Flow {
            id: flow
            width: parent.width
            spacing: 8
            Repeater {
                id: grid
                model: window.withGrid ? window.gridCovers : []
                delegate: Image {
                    required property string modelData
                    width: window.tileSize.width
                    height: window.tileSize.height
                    source: modelData
                    sourceSize: window.tileSize
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    onStatusChanged: if (status === Image.Ready) window.shown++
                }
            }
        }
    }
}
