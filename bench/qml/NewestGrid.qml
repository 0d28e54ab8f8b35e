import QtQuick
import Fotarium

// The album grid of the newest albums as the home page shows it, in a full-size window.
// The model is handed over by the harness once the empty window has been measured.
Window {
    id: window
    width: 1800
    height: 960
    visible: true

    property AlbumListModel albums: null

    AlbumGrid {
        anchors.fill: parent
        albumModel: window.albums
    }
}
