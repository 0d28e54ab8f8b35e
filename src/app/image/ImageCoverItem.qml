import QtQuick
import QtQuick.Controls
import Fotarium

// The cover tile of an album: the cover fetched through the disk cache (a progress ring while
// it downloads, an error icon when it cannot be had) and, with showTitle, the title across the
// bottom. A tap on the error icon fetches the cover again; other taps go to the grid around it.
Item {
    id: tile
    objectName: "coverTile"

    property string title
    property string coverUrl
    property string baseUrl
    property bool showTitle: true
    property real cornerRadius: 4
    property color pageColor: ThemeProvider.background

    // The window height scales the title.
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    // For tests and callers: the download's state and the decoded picture's state.
    readonly property alias download: download
    readonly property alias imageStatus: cover.status
    readonly property bool showsCover: cover.status === Image.Ready
    readonly property bool showsError: errorIcon.visible

    clip: true

    CachedImageSource {
        id: download
        url: tile.baseUrl + tile.coverUrl
    }

    Image {
        id: cover
        objectName: "coverImage"
        anchors.fill: parent
        source: download.status === CachedImageSource.Ready ? download.localUrl : ""
        // Decoded at tile size, off the UI thread.
        asynchronous: true
        sourceSize.width: Math.ceil(tile.width)
        sourceSize.height: Math.ceil(tile.height)
        fillMode: Image.PreserveAspectCrop
        smooth: true
        // A file that does not decode is never shown from the cache again.
        onStatusChanged: if (status === Image.Error) download.markUnreadable()
    }

    Item {
        objectName: "coverProgress"
        width: Math.min(200, tile.width)
        height: Math.min(200, tile.height)
        anchors.centerIn: parent
        visible: download.status === CachedImageSource.Loading
                 || (download.status === CachedImageSource.Ready && cover.status === Image.Loading)
        ProgressRing {
            anchors.centerIn: parent
            visible: parent.visible
            value: download.progress
            indeterminate: download.indeterminate || download.status === CachedImageSource.Ready
        }
    }

    Image {
        id: errorIcon
        objectName: "coverError"
        anchors.centerIn: parent
        width: Math.min(100, tile.width)
        height: width
        sourceSize.width: 100
        sourceSize.height: 100
        source: "qrc:/Fotarium/assets/icons/broken_image.svg"
        visible: download.status === CachedImageSource.Error || download.status === CachedImageSource.Null
                 || cover.status === Image.Error

        MouseArea {
            objectName: "coverRetry"
            anchors.fill: parent
            enabled: download.status === CachedImageSource.Error
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: download.reload()
        }
    }

    Text {
        objectName: "coverTitle"
        visible: tile.showTitle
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
        font.pixelSize: Math.max(1, 0.014 * tile.windowHeight)
        lineHeightMode: Text.ProportionalHeight
        lineHeight: 1.2
        color: ThemeProvider.primary
    }

    CornerMask {
        radius_: tile.cornerRadius
        pageColor: tile.pageColor
    }
}
