import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Fotarium

// The cover tile of an album, given the download of its cover (see ImageCoverItem, which
// fetches its own): the cover from the disk cache (a progress ring while it downloads, the
// broken-image sign when it cannot be had; a grid draws a faint backdrop under it until the
// cover shows) and, with showTitle, the title across the bottom. Taps anywhere on the tile, the
// broken-image sign included, go to the grid around it (which opens the album); a failed
// download is fetched again through the small button in the top corner. A grid makes one of
// these per album in view, so it holds no more objects than it shows.
//
// The scrim under the title and the rounded corners are painted into the decoded cover
// (CoverLook), so a shown cover is drawn as one opaque picture; the items that draw them are
// made only to stand in while the theme glides to new colours, and the scrim while there is
// no cover.
Item {
    id: tile
    objectName: "coverTile"

    property string title
    property bool showTitle: true
    property real cornerRadius: 4
    // A banner card's dark shade under its own title, as a share of the tile's height (0:
    // none), painted into the finished cover with the corners once more over it (CoverLook).
    property real shadeShare: 0
    // The cover's download. A grid hands in the one its cell started as soon as the cell was
    // made (cells are made in reading order, the tiles later and in no set order).
    property CachedImageSource download: null

    // The window height scales the title.
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    // For tests and callers: the decoded picture's state.
    readonly property alias imageStatus: cover.status
    readonly property bool showsCover: cover.status === Image.Ready
    readonly property bool showsError: failed
    // The cover shows with the look painted in, in the colours in force.
    readonly property bool showsFinishedCover: showsCover && !ThemeProvider.gliding

    // The cover carries the scrim's height. The title is complete (and laid out) before the
    // cover's Image, which asks for nothing until it is complete itself, so the first ask
    // already has the final height.
    readonly property bool titled: tile.showTitle && tile.title !== ""
    readonly property real scrimHeight: titleText.height + titleText.font.pixelSize

    clip: true

    Image {
        id: cover
        objectName: "coverImage"
        anchors.fill: parent
        // Asked for once the tile has its size: a tile laid out by anchors gets it only after
        // its parts are complete, and a cover asked for before that would be decoded at full
        // size, then again at the tile's.
        source: tile.width > 0 && tile.height > 0 && tile.download
                && tile.download.status === CachedImageSource.Ready
                ? ScaledImage.coverSource(tile.download.localUrl, ThemeProvider.settledBackground,
                                          tile.titled ? tile.scrimHeight / tile.height : 0, tile.cornerRadius / tile.width,
                                          tile.shadeShare)
                : ""
        // Decoded at the tile's size times the screen's pixel ratio (sharp on a HiDPI screen),
        // on the provider's threads, so it is drawn without scaling. One binding for both
        // sides, so a resized tile decodes its cover once.
        asynchronous: true
        sourceSize: Qt.size(Math.ceil(tile.width), Math.ceil(tile.height))
        fillMode: Image.PreserveAspectCrop
        smooth: true
        // A file that does not decode is never shown from the cache again.
        onStatusChanged: if (status === Image.Error && tile.download) tile.download.markUnreadable()
    }

    // Whether a cover still waiting for a free download slot shows the ring (indeterminate)
    // as one on its way does. A grid says so only for the tiles in view.
    property bool ringWhileWaiting: true

    // The ring exists only while the cover is fetched: on the network, or waiting for a free
    // slot where ringWhileWaiting. A stored cover is never fetched and one being decoded (a
    // few milliseconds off the UI thread) shows none, so a brisk scroll through stored covers
    // makes and drops no rings.
    readonly property bool busy: download !== null && download.status === CachedImageSource.Loading
                                 && (download.downloading || ringWhileWaiting)
    readonly property bool failed: !download || download.status === CachedImageSource.Error
                                   || download.status === CachedImageSource.Null || cover.status === Image.Error
    readonly property bool canRetry: download !== null && download.status === CachedImageSource.Error
    // A cover cut short: the part that arrived shows, with a small sign that fetches it anew.
    readonly property bool showsIncomplete: showsCover && download !== null && download.incomplete

    // One loader for the ring and the failed tile's parts: most tiles need neither, and a
    // tile made during a scroll should cost no more objects than it shows. One binding picks
    // the part: with a separate `active`, a download that starts turned the loader on while
    // it still held the failed part, which was then made and dropped at once.
    // The rounded corners stand in only while the theme glides over a shown cover (the
    // finished cover has them in the colours it glides to).
    Loader {
        objectName: "coverStatePart"
        sourceComponent: tile.busy ? ringPart : tile.failed ? failedPart
                       : tile.showsIncomplete ? incompletePart
                       : tile.showsCover && ThemeProvider.gliding ? glidePart : null
    }

    // Centred in a box of up to 200 x 200, at the share of it the viewer's ring takes of its own.
    Component {
        id: ringPart
        ProgressRing {
            objectName: "coverProgress"
            width: Math.min(200, tile.width, tile.height) * 0.4
            height: width
            x: (tile.width - width) / 2
            y: (tile.height - height) / 2
            value: tile.download ? tile.download.progress : 0
            indeterminate: !tile.download || tile.download.indeterminate || !tile.download.downloading
                           || tile.download.status === CachedImageSource.Ready
        }
    }

    Component {
        id: glidePart
        Item {
            width: tile.width
            height: tile.height
            CornerMask {
                objectName: "coverCornerMask"
                radius_: tile.cornerRadius
            }
        }
    }

    Component {
        id: incompletePart
        Item {
            width: tile.width
            height: tile.height
            CornerMask {
                visible: ThemeProvider.gliding
                radius_: tile.cornerRadius
            }
            RoundButton {
                objectName: "coverIncomplete"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 2
                width: Math.min(28, tile.width / 4)
                height: width
                padding: 4
                focusPolicy: Qt.NoFocus
                text: "封面不完整，重新加载"
                display: AbstractButton.IconOnly
                Accessible.name: text
                icon.source: "qrc:/Fotarium/assets/icons/broken_image.svg"
                icon.color: "white"
                icon.width: width * 0.6
                icon.height: width * 0.6
                background: Rectangle { radius: width / 2; color: "#99000000" }
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: tile.download.reload()
            }
        }
    }

    Component {
        id: failedPart
        Item {
            width: tile.width
            height: tile.height
            // Drawn in a grey that stands out from the page in the light and the dark theme
            // alike, so a failed cover never passes for an empty tile.
            IconImage {
                objectName: "coverError"
                anchors.centerIn: parent
                width: Math.min(100, tile.width)
                height: width
                sourceSize.width: 100
                sourceSize.height: 100
                color: ThemeProvider.dark ? "#BDBDBD" : "#757575"
                source: "qrc:/Fotarium/assets/icons/broken_image.svg"
            }
            // Small and in the corner, so the rest of the failed tile still opens the album.
            // Only a failed download offers it.
            RoundButton {
                objectName: "coverRetry"
                visible: tile.canRetry
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 2
                width: Math.min(36, tile.width / 3)
                height: width
                padding: 4
                flat: true
                focusPolicy: Qt.NoFocus
                text: "重新加载封面"
                display: AbstractButton.IconOnly
                Accessible.name: text
                icon.source: "qrc:/Fotarium/assets/icons/refresh.svg"
                icon.color: ThemeProvider.primary
                icon.width: width * 0.6
                icon.height: width * 0.6
                ToolTip.visible: hovered
                ToolTip.text: text
                onClicked: tile.download.reload()
            }
        }
    }

    // A scrim of the page colour under the title: the title keeps the primary colour (in its
    // readable shade) and stays readable whatever the cover holds. A finished cover has it
    // painted in, so the scrim is made only while there is none.
    Loader {
        id: scrimPart
        active: tile.titled && !tile.showsFinishedCover
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: tile.scrimHeight
        sourceComponent: TitleScrim {
            objectName: "coverTitleScrim"
        }
    }

    Text {
        id: titleText
        objectName: "coverTitle"
        // Never without what keeps it readable: the finished cover or the scrim. While a grid
        // builds the tile in slices, the scrim's loader is complete only at the end.
        visible: tile.showTitle && (tile.showsFinishedCover || scrimPart.item !== null)
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        text: tile.title
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        font.weight: 800
        // Rounded here: an optimised build would otherwise cut the fraction off where the
        // interpreter rounds it.
        font.pixelSize: Math.max(1, Math.round(0.014 * tile.windowHeight))
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.2
        color: ThemeProvider.primaryText
    }
}
