import QtQuick
import QtQuick.Controls
import Fotarium

// The history grid: every entry at once, no paging and no extra cell.
Item {
    id: historyPage
    objectName: "historyImagePage"

    HistoryImagePageController {
        id: controller
    }

    AlbumGrid {
        anchors.fill: parent
        albumModel: controller.albums
        showTitles: true
        spacing: 5
        sideMargin: 8
        deferTiles: false
    }
}
