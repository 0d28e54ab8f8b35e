import QtQuick
import QtQuick.Controls
import Fotarium

// The album grid every album list uses: cover tiles 2:3 in `imageCommendRowShowCount`
// columns, a tap (or Enter on the current tile) opens the album, an optional extra cell after
// the last album (the model's footer row), and the list's load state in place of the grid
// (centred progress indicator while loading, the full-page "Error: " message on failure).
//
// With a PagedAlbumListModel the grid loads the first page when it is drawn and reports every
// scroll to the model, which asks for the next page once the end is reached.
Item {
    id: root
    objectName: "albumGrid"

    property AlbumListModel albumModel
    // Variant settings (the defaults are those of the home feeds and the category list).
    property bool showTitles: true
    property real spacing: 0.01 * windowHeight
    property real sideMargin: 0.01 * windowWidth
    property bool deferTiles: true
    property real placeholderHeight: 200
    property bool ownScrollBar: true
    property real scrollBarThickness: 8
    property real preparedAhead: windowHeight
    property bool pullToRefresh: false
    property Component header: null
    property real topMargin: 0

    readonly property alias view: grid
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property real windowWidth: Window.width > 0 ? Window.width : 1800
    readonly property bool paged: albumModel !== null && typeof albumModel.onScrollUpdate === "function"
    // A property of AppGlobal, so the grid follows when the window turns wide or tall.
    readonly property int columns: AppGlobal.albumColumns
    readonly property real cellWidth: Math.max(1, (width - 2 * sideMargin + spacing) / columns)
    readonly property real tileWidth: Math.max(1, cellWidth - spacing)
    readonly property real tileHeight: tileWidth * 1.5

    // Tiles are built in later frame slots when deferTiles is set (the placeholder, a ring in
    // a box placeholderHeight high, stands in until then). At most twice a screenful of covers
    // wait to be built at a time; the cells after them wait their turn, in the order they
    // were made (reading order), and a cell that leaves the view gives its turn up.
    readonly property int buildLimit: 2 * AppGlobal.coversPerScreen
    property int buildsWaiting: 0
    // The cells waiting for a turn, first come first.
    property var turnQueue: []
    onBuildLimitChanged: handOutTurns()

    function handOutTurns() {
        while (buildsWaiting < buildLimit && turnQueue.length > 0)
            turnQueue.shift().takeTurn()
    }

    // The user pulled the grid down at its top and let go.
    signal pulledDown()
    // The failure form's "重试" was pressed (shown for a list that is not paged when canRetry).
    signal retryRequested()
    property bool canRetry: false

    function goToTop() {
        scrollAnimation.to = grid.originY - grid.topMargin
        scrollAnimation.restart()
    }

    // The list is drawn: a paged list whose first page has not arrived loads it.
    function drawn() {
        if (paged && visible && width > 0)
            albumModel.loadFirstPage()
    }

    Component.onCompleted: drawn()
    onVisibleChanged: drawn()
    onWidthChanged: Qt.callLater(drawn)

    // The parts a cell makes only while it needs them (see the delegate). Declared once here
    // rather than in every cell.
    Component {
        id: backdropPart
        Rectangle {
            objectName: "tileBackdrop"
            width: root.tileWidth
            height: root.tileHeight
            radius: 4
            color: ThemeProvider.dark ? "#1AFFFFFF" : "#0F000000"
        }
    }

    // The placeholder: a ring centred in a box of the grid's placeholder height, itself
    // centred on the tile, where the cover's ring will be.
    Component {
        id: placeholderPart
        Item {
            objectName: "tilePlaceholder"
            width: root.tileWidth
            height: root.placeholderHeight
            y: (root.tileHeight - height) / 2
            ProgressRing {
                objectName: "tilePlaceholderRing"
                width: Math.min(200, root.placeholderHeight, root.tileWidth, root.tileHeight) * 0.4
                height: width
                x: (root.tileWidth - width) / 2
                y: (root.placeholderHeight - height) / 2
                indeterminate: true
            }
        }
    }

    // The pressed tile's feedback (see the tile), made by a loader at the press. Faded out
    // after the release, it turns its loader off, which drops it.
    Component {
        id: pressFeedbackPart
        Rectangle {
            objectName: "tilePressFeedback"
            radius: 4
            color: ThemeProvider.onSurface
            opacity: 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 90 } }
            onOpacityChanged: if (opacity === 0 && parent instanceof Loader) parent.active = false
        }
    }

    GridView {
        id: grid
        objectName: "albumGridView"
        x: root.sideMargin
        y: 0
        // One pixel of slack keeps rounding from dropping a column.
        width: root.cellWidth * root.columns + 1
        height: root.height
        visible: root.albumModel !== null && (root.albumModel.status === AlbumListModel.Ready
                                              || root.albumModel.status === AlbumListModel.Idle)
        clip: true
        focus: true
        model: root.albumModel
        cellWidth: root.cellWidth
        cellHeight: root.tileHeight + root.spacing
        cacheBuffer: Math.max(0, root.preparedAhead)
        topMargin: root.topMargin
        bottomMargin: root.spacing
        header: root.header
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: true
        highlight: GridFocusFrame {
            view: grid
            focusableCount: root.albumModel ? root.albumModel.count : 0
        }
        ScrollBar.vertical: scrollBar

        // The end cell is no album: the keyboard stays on the last one.
        onCurrentIndexChanged: {
            if (root.albumModel && root.albumModel.count > 0 && currentIndex >= root.albumModel.count)
                currentIndex = root.albumModel.count - 1
        }

        Keys.onReturnPressed: root.albumModel.openAlbum(currentIndex)
        Keys.onEnterPressed: root.albumModel.openAlbum(currentIndex)

        onContentYChanged: {
            if (!root.paged || !visible)
                return
            const offset = contentY - originY + topMargin
            const maxExtent = Math.max(0, contentHeight + topMargin + bottomMargin - height)
            root.albumModel.onScrollUpdate(offset, maxExtent)
        }
        onDragEnded: {
            if (root.pullToRefresh && pullDistance >= pullIndicator.threshold)
                root.pulledDown()
        }
        readonly property real pullDistance: Math.max(0, originY - topMargin - contentY)

        delegate: Item {
            id: cell

            required property int index
            required property bool isFooter
            required property string title
            required property string coverUrl
            required property string footerText
            required property bool footerBusy

            width: grid.cellWidth
            height: grid.cellHeight

            // Whether the person sees this cell (a cell prepared below the view does not count).
            // Only a cover still on its way needs to know, so a settled cell does not follow
            // every step of a scroll.
            readonly property bool inView: coverDownload.status === CachedImageSource.Loading && root.visible
                                           && y + height > grid.contentY && y < grid.contentY + grid.height

            // The cover is asked for here, as the cell is made: the view makes its cells in
            // reading order, while the tiles are built later in no set order. Covers in view
            // download first, those prepared ahead after them.
            CachedImageSource {
                id: coverDownload
                url: cell.isFooter || cell.coverUrl === "" ? "" : ServerInfo.imageCoverBase + cell.coverUrl
                priority: cell.inView ? CacheRequest.High : CacheRequest.Low
            }

            // Whether this cell's tile may be built now, and whether it holds one of the
            // grid's turns (from its grant until the tile is built or the cell goes).
            property bool buildGranted: !root.deferTiles
            property bool holdsTurn: false
            property bool queued: false
            function takeTurn() {
                queued = false
                if (buildGranted)
                    return
                if (root.buildsWaiting >= root.buildLimit) {
                    queued = true
                    root.turnQueue.push(cell)
                    return
                }
                buildGranted = true
                if (loader.status === Loader.Ready || loader.status === Loader.Error)
                    return // built at once
                holdsTurn = true
                root.buildsWaiting += 1
            }
            function giveTurnBack() {
                if (!holdsTurn)
                    return
                holdsTurn = false
                root.buildsWaiting -= 1
                root.handOutTurns()
            }
            Component.onCompleted: if (root.deferTiles) takeTurn()
            Component.onDestruction: {
                if (queued) {
                    const at = root.turnQueue.indexOf(cell)
                    if (at >= 0)
                        root.turnQueue.splice(at, 1)
                }
                giveTurnBack()
            }

            // Under the tile, made only while one of them is needed (a settled tile keeps
            // neither, so a grid of shown covers holds fewer items for each frame to walk): the
            // placeholder while the tile is built, and a faint backdrop under a built tile that
            // shows no cover (waiting for it, or the broken-image sign).
            Loader {
                objectName: "tileUnderlay"
                sourceComponent: cell.isFooter ? null
                               : loader.status !== Loader.Ready ? (root.deferTiles ? placeholderPart : null)
                               : loader.item && loader.item.showsCover ? null : backdropPart
            }

            Loader {
                id: loader
                width: root.tileWidth
                height: root.tileHeight
                asynchronous: root.deferTiles
                active: cell.buildGranted
                sourceComponent: cell.isFooter ? footerCell : albumTile
                onStatusChanged: if (status === Loader.Ready || status === Loader.Error) cell.giveTurnBack()
            }

            // A bare item round the cover: no control, no ripple; a tap opens the album.
            Component {
                id: albumTile
                Item {
                    objectName: "albumTile"
                    readonly property bool showsCover: coverItem.showsCover
                    // Sized as it is made, so the title is laid out once, at its final width
                    // (the loader's own resizing would come after the first layout).
                    width: root.tileWidth
                    height: root.tileHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: cell.title
                    Accessible.onPressAction: open()
                    function open() {
                        grid.currentIndex = cell.index
                        root.albumModel.openAlbum(cell.index)
                    }
                    TapHandler {
                        id: tap
                        onTapped: parent.open()
                        onPressedChanged: if (pressed) pressFeedback.active = true
                    }
                    CoverTileFace {
                        id: coverItem
                        anchors.fill: parent
                        title: cell.title
                        download: coverDownload
                        showTitle: root.showTitles
                        // A cover in view that waits for a free download slot shows its ring
                        // too; one prepared below the view makes none until it is on its way.
                        ringWhileWaiting: cell.inView
                    }
                    // Feedback while the tile is pressed: the tile darkens (lightens in the
                    // dark theme) under the finger. Made at the press and dropped once it has
                    // faded after the release, so an untouched tile holds none.
                    Loader {
                        id: pressFeedback
                        anchors.fill: parent
                        active: false
                        sourceComponent: pressFeedbackPart
                        // Bound once made, so the first press fades in as every later one does.
                        onLoaded: item.opacity = Qt.binding(() => tap.pressed ? 0.16 : 0)
                    }
                }
            }

            Component {
                id: footerCell
                Item {
                    id: footer
                    objectName: "gridFooterCell"
                    readonly property string text: cell.footerText
                    // After a failed page the cell asks again when tapped.
                    TapHandler {
                        enabled: root.albumModel !== null && root.albumModel.footerFailed
                        onTapped: root.albumModel.retryFooter()
                    }
                    Row {
                        id: footerRow
                        anchors.centerIn: parent
                        topPadding: 15
                        bottomPadding: 15
                        spacing: footerRing.visible ? 8 : 0
                        // The text never runs out of its cell: in a narrow cell it wraps.
                        Label {
                            objectName: "gridFooterText"
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth,
                                            footer.width - (footerRing.visible ? footerRing.width + footerRow.spacing : 0))
                            text: cell.footerText
                            font.pixelSize: 15
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                        ProgressRing {
                            id: footerRing
                            anchors.verticalCenter: parent.verticalCenter
                            visible: cell.footerBusy
                            width: 20
                            height: 20
                            strokeWidth: 2
                        }
                    }
                }
            }
        }

        NumberAnimation {
            id: scrollAnimation
            target: grid
            property: "contentY"
            duration: 1
            easing.type: Easing.OutQuad
        }

        Connections {
            target: root.paged ? root.albumModel : null
            ignoreUnknownSignals: true
            function onRestoreOffsetRequested(offset) {
                scrollAnimation.to = grid.originY - grid.topMargin + offset
                scrollAnimation.restart()
            }
        }
    }

    ThemedScrollBar {
        id: scrollBar
        objectName: "albumGridScrollBar"
        visible: grid.visible
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        thickness: root.scrollBarThickness
        policy: root.ownScrollBar ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
    }

    // Pull-down indicator of a grid that reloads when pulled at its top.
    ProgressRing {
        id: pullIndicator
        objectName: "pullIndicator"
        readonly property real threshold: 64
        visible: root.pullToRefresh && grid.visible && grid.pullDistance > 4
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(grid.pullDistance, threshold) / 2
        width: 28
        height: 28
        strokeWidth: 2.5
        indeterminate: false
        value: Math.min(1, grid.pullDistance / threshold)
    }

    BusyIndicator {
        objectName: "albumGridLoading"
        anchors.centerIn: parent
        running: root.albumModel !== null && root.albumModel.status === AlbumListModel.Loading
        visible: running
    }

    PageTipInfo {
        objectName: "albumGridError"
        anchors.fill: parent
        visible: root.albumModel !== null && root.albumModel.status === AlbumListModel.Error
        text: root.albumModel ? root.albumModel.errorText : ""
        // A paged list loads its first page again; other lists offer this when their owner
        // handles retryRequested (canRetry).
        Button {
            objectName: "albumGridRetry"
            visible: root.paged || root.canRetry
            text: "重试"
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height / 2 + 40
            onClicked: root.paged ? root.albumModel.loadFirstPage() : root.retryRequested()
        }
    }
}
