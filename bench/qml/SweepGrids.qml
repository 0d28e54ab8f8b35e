import QtQuick
import Fotarium

// The two grids of the sweep, one shown at a time: the application's album grid with its
// real cover tiles, and the same GridView geometry whose cells are a bare Image of a
// pre-decoded cover (image://predecoded, decoded at tile size before the sweep) under an
// elided title.
Window {
    id: window
    width: 1800
    height: 960
    visible: true

    property AlbumListModel albums: null
    // "tiles" or "plain"
    property string shown: "tiles"
    readonly property Flickable view: shown === "tiles" ? tiles.view : plain
    readonly property size plainTileSize: plain.tileSize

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
        readonly property size tileSize: Qt.size(cellW - spacing, (cellW - spacing) * 1.5)
        delegate: Item {
            id: cell
            required property int index
            required property string title
            width: plain.tileSize.width
            height: plain.tileSize.height
            Image {
                anchors.fill: parent
                sourceSize: plain.tileSize
                source: "image://predecoded/" + (cell.index % 64)
            }
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: cell.title
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: Math.max(1, 0.014 * window.height)
            }
        }
    }
}
