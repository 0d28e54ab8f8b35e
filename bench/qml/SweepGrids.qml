import QtQuick
import Fotarium

// The two grids of the sweep, one shown at a time: the application's album grid with its
// real cover tiles, and the same GridView geometry with plain-colour cells.
Window {
    id: window
    width: 1800
    height: 960
    visible: true

    property AlbumListModel albums: null
    // "tiles" or "plain"
    property string shown: "tiles"
    readonly property Flickable view: shown === "tiles" ? tiles.view : plain

    AlbumGrid {
        id: tiles
        anchors.fill: parent
        visible: window.shown === "tiles"
        albumModel: visible ? window.albums : null
    }

    GridView {
        id: plain
        // The album grid's geometry (AlbumGrid: side margins, cells 2:3 with spacing).
        readonly property real spacing: 0.01 * window.height
        readonly property real sideMargin: 0.01 * window.width
        readonly property int columns: tiles.columns
        readonly property real cellW: Math.max(1, (window.width - 2 * sideMargin + spacing) / columns)
        x: sideMargin
        width: cellW * columns + 1
        height: window.height
        visible: window.shown === "plain"
        clip: true
        model: visible && window.albums ? window.albums : null
        cellWidth: cellW
        cellHeight: (cellW - spacing) * 1.5 + spacing
        cacheBuffer: window.height
        delegate: Rectangle {
            required property int index
            width: plain.cellW - plain.spacing
            height: (plain.cellW - plain.spacing) * 1.5
            color: Qt.hsla((index % 36) / 36, 0.5, 0.6, 1)
        }
    }
}
