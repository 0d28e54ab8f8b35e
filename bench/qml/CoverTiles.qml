import QtQuick
import Fotarium

// 36 real cover tiles (ImageCoverItem, decoded at tile size through the disk cache), all in
// view at once. `shownCount` counts the tiles showing their picture; each tile notes, in ms
// since `startedAt`, when its file was in the cache and when its picture was decoded.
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
    readonly property alias tiles: tiles

    Grid {
        columns: 6
        Repeater {
            id: tiles
            model: window.covers
            ImageCoverItem {
                required property string modelData
                width: 180
                height: 270
                coverUrl: modelData
                baseUrl: window.baseUrl
                title: ""
                property real storedMs: -1
                property real decodedMs: -1
                onShowsCoverChanged: {
                    window.shownCount += showsCover ? 1 : -1
                    if (showsCover)
                        decodedMs = Date.now() - window.startedAt
                }
                Connections {
                    target: download
                    function onStatusChanged() {
                        if (download.status === CachedImageSource.Ready)
                            storedMs = Date.now() - window.startedAt
                    }
                }
            }
        }
    }
}
