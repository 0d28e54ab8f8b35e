import QtQuick
import Fotarium

// 36 real cover tiles (ImageCoverItem, decoded at tile size through the disk cache), all in
// view at once. `shownCount` counts the tiles showing their picture.
Window {
    id: window
    width: 6 * 180
    height: 6 * 270
    visible: true
    color: "white"

    property var covers: []
    property string baseUrl
    property int shownCount: 0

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
                onShowsCoverChanged: window.shownCount += showsCover ? 1 : -1
            }
        }
    }
}
