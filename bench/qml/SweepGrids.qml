import QtQuick
import Fotarium

// The two grids of the sweep, one shown at a time: the application's album grid with its
// real cover tiles, and the same GridView geometry whose cells are a bare Image of a
// pre-decoded cover (image://predecoded, decoded at tile size before the sweep) under an
// elided title; and the bare cells again with the title laid out as a tile must lay it out
// (three wrapped heavy lines), which shows what the required title alone costs.
Window {
    id: window
    width: 1800
    height: 960
    visible: true

    property AlbumListModel albums: null
    // "tiles", "plain" or "titled"
    property string shown: "tiles"
    readonly property Flickable view: shown === "tiles" ? tiles.view : shown === "titled" ? titled : plain
    readonly property size plainTileSize: plain.tileSize

    AlbumGrid {
        id: tiles
        anchors.fill: parent
        visible: window.shown === "tiles"
        albumModel: visible ? window.albums : null
    }

    component PlainGrid: GridView {
        id: grid
        // The title as an album tile must show it: up to three wrapped lines, heavy, in the
        // primary colour (false: one elided line).
        property bool fullTitle: false
        // Set by the window (an inline component does not see the window's ids).
        property int columnCount: 1
        property real windowWidth: 1
        property real windowHeight: 1
        property AlbumListModel albums: null
        // The album grid's geometry (AlbumGrid: side margins, cells 2:3 with spacing).
        readonly property real spacing: 0.01 * grid.windowHeight
        readonly property real sideMargin: 0.01 * grid.windowWidth
        readonly property int columns: grid.columnCount
        readonly property real cellW: Math.max(1, (grid.windowWidth - 2 * sideMargin + spacing) / columns)
        x: sideMargin
        width: cellW * columns + 1
        height: grid.windowHeight
        clip: true
        model: visible && grid.albums ? grid.albums : null
        cellWidth: cellW
        cellHeight: (cellW - spacing) * 1.5 + spacing
        cacheBuffer: grid.windowHeight
        readonly property size tileSize: Qt.size(cellW - spacing, (cellW - spacing) * 1.5)
        delegate: Component {
            Item {
                id: cell
                required property int index
                required property string title
                width: grid.tileSize.width
                height: grid.tileSize.height
                Image {
                    anchors.fill: parent
                    sourceSize: grid.tileSize
                    source: "image://predecoded/" + (cell.index % 64)
                }
                Text {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    text: cell.title
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: Math.max(1, 0.014 * grid.windowHeight)
                    wrapMode: grid.fullTitle ? Text.Wrap : Text.NoWrap
                    maximumLineCount: grid.fullTitle ? 3 : 1
                    font.weight: grid.fullTitle ? 800 : Font.Normal
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: grid.fullTitle ? 1.2 : 1
                    color: grid.fullTitle ? ThemeProvider.primaryText : "black"
                }
            }
        }
    }

    PlainGrid {
        id: plain
        columnCount: tiles.columns
        windowWidth: window.width
        windowHeight: window.height
        albums: window.albums
        visible: window.shown === "plain"
    }
    PlainGrid {
        id: titled
        columnCount: tiles.columns
        windowWidth: window.width
        windowHeight: window.height
        albums: window.albums
        fullTitle: true
        visible: window.shown === "titled"
    }
}
