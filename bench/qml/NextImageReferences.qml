import QtQuick

// The physical references of the next-image times, in one window of the viewer's size.
// Portrait: two bare Images holding pre-decoded pages, a key shows the other one. Landscape:
// a bare ListView of plain Images at the window's height, a key switches its model between
// two pages of files, each decoded off the UI thread when shown (as the viewer's are).
Window {
    id: window
    visible: true
    color: "white"

    property string mode: "portrait"
    // Portrait: the two pictures and their decode size.
    property url first
    property url second
    property size decodeSize
    property bool showSecond: false
    // Landscape: the two pages of file addresses.
    property var pageA: []
    property var pageB: []
    property bool showingB: false
    readonly property alias pageList: list
    readonly property alias firstImage: firstImage
    readonly property alias secondImage: secondImage

    Item {
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (window.mode === "portrait")
                window.showSecond = !window.showSecond
            else
                window.showingB = !window.showingB
        }
    }

    Image {
        id: firstImage
        anchors.fill: parent
        visible: window.mode === "portrait" && !window.showSecond
        fillMode: Image.PreserveAspectFit
        sourceSize: window.decodeSize
        source: window.mode === "portrait" ? window.first : ""
        smooth: true
    }
    Image {
        id: secondImage
        anchors.fill: parent
        visible: window.mode === "portrait" && window.showSecond
        fillMode: Image.PreserveAspectFit
        sourceSize: window.decodeSize
        source: window.mode === "portrait" ? window.second : ""
        smooth: true
    }

    ListView {
        id: list
        anchors.fill: parent
        visible: window.mode === "landscape"
        clip: true
        cacheBuffer: window.height
        model: window.mode === "landscape" ? (window.showingB ? window.pageB : window.pageA) : []
        delegate: Item {
            required property string modelData
            readonly property bool settled: picture.status === Image.Ready || picture.status === Image.Error
            width: list.width
            height: window.height * 1.02
            Image {
                id: picture
                anchors.horizontalCenter: parent.horizontalCenter
                y: window.height * 0.01
                height: window.height
                width: status === Image.Ready ? implicitWidth * height / implicitHeight : height * 2 / 3
                asynchronous: true
                cache: false
                sourceSize.height: window.height
                source: parent.modelData
                smooth: true
            }
        }
    }
}
