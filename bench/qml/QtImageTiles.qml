import QtQuick

// The same 36 covers with Qt's own means: each an `Image` fetching its cover from the server
// (Qt's image reader thread downloads and decodes it at tile size), no disk cache, no ring, no
// title. `shownCount` counts the pictures shown.
Window {
    id: window
    width: 6 * 180
    height: 6 * 270
    visible: true
    color: "white"

    property var covers: []
    property string baseUrl
    property int shownCount: 0
    property real startedAt: 0

    Grid {
        columns: 6
        Repeater {
            model: window.covers
            Image {
                required property string modelData
                width: 180
                height: 270
                asynchronous: true
                sourceSize: Qt.size(180, 270)
                fillMode: Image.PreserveAspectCrop
                source: window.baseUrl + modelData
                onStatusChanged: if (status === Image.Ready) window.shownCount += 1
            }
        }
    }
}
