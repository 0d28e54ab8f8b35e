import QtQuick
import Fotarium

// The grids of the sweep, one shown at a time: the application's album grid with its
// real cover tiles, and the same GridView geometry whose cells are a bare Image of a
// pre-decoded cover (image://predecoded, decoded at tile size before the sweep) under an
// elided title; and the bare cells again with a tile's look drawn by the same items the tile
// uses (the three-line heavy title over its scrim, the rounded corners), which shows what the
// look alone costs; and those cells once more decoding their covers from the files of the
// disk cache with Qt's own asynchronous Image, as any grid of distinct covers must; and,
// cold, those cells fetching their covers from the image server with Qt's own Image (its
// loader thread downloads and decodes them, no disk cache), as any grid meeting its covers
// cold must.
Window {
    id: window
    width: 1800
    height: 960
    visible: true

    property AlbumListModel albums: null
    // "tiles", "plain", "titled", "filed" or "fetched"
    property string shown: "tiles"
    // The covers' files in the disk cache by album row (file URLs; empty where none is stored).
    property var coverFiles: []
    // The image server's cover address (the albums' cover paths follow it).
    property string coverBase
    readonly property Flickable view: shown === "tiles" ? tiles.view
                                    : shown === "titled" ? titled : shown === "filed" ? filed
                                    : shown === "fetched" ? fetched : plain
    readonly property size plainTileSize: plain.tileSize

    AlbumGrid {
        id: tiles
        anchors.fill: parent
        visible: window.shown === "tiles"
        albumModel: visible ? window.albums : null
    }

    component PlainGrid: GridView {
        id: grid
        // Cells with a tile's look (false: the bare cover and one elided line).
        property bool fullTitle: false
        // Covers decoded from coverFiles as cells appear instead of the pre-decoded set.
        property bool fromFiles: false
        property var coverFiles: []
        // Covers fetched from coverBase as cells appear (Qt's network loading).
        property string coverBase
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
        delegate: fullTitle ? lookCell : plainCell

        Component {
            id: plainCell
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
                }
            }
        }

        // A tile's look drawn by the items the tile uses for it: the cover, the scrim, the
        // three-line heavy title in the primary colour and the rounded corners.
        Component {
            id: lookCell
            Item {
                id: cell
                required property int index
                required property string title
                required property string coverUrl
                width: grid.tileSize.width
                height: grid.tileSize.height
                Image {
                    anchors.fill: parent
                    sourceSize: grid.tileSize
                    source: grid.coverBase !== "" ? grid.coverBase + cell.coverUrl
                          : grid.fromFiles ? (grid.coverFiles[cell.index] || "") : "image://predecoded/" + (cell.index % 64)
                    asynchronous: grid.fromFiles || grid.coverBase !== ""
                    fillMode: Image.PreserveAspectCrop
                }
                TitleScrim {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: titleText.height + titleText.font.pixelSize
                }
                Text {
                    id: titleText
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    text: cell.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font.weight: 800
                    font.pixelSize: Math.max(1, 0.014 * grid.windowHeight)
                    lineHeightMode: Text.ProportionalHeight
                    lineHeight: 1.2
                    color: ThemeProvider.primaryText
                }
                CornerMask {}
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
    PlainGrid {
        id: filed
        columnCount: tiles.columns
        windowWidth: window.width
        windowHeight: window.height
        albums: window.albums
        fullTitle: true
        fromFiles: true
        coverFiles: window.coverFiles
        visible: window.shown === "filed"
    }
    PlainGrid {
        id: fetched
        columnCount: tiles.columns
        windowWidth: window.width
        windowHeight: window.height
        albums: window.albums
        fullTitle: true
        coverBase: window.coverBase
        visible: window.shown === "fetched"
    }
}
