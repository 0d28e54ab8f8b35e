import QtQuick
import QtQuick.Controls
import Fotarium

// Tab "图片": the favourite albums from the server, page by page.
Item {
    id: root
    objectName: "collectImagePage"
    readonly property alias albums: albums
    CollectImageListModel { id: albums }
    AlbumGrid {
        anchors.fill: parent
        albumModel: albums
        showTitles: true
        scrollBarThickness: 0.01 * windowWidth
    }
}
