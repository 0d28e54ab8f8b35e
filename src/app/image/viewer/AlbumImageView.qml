import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Fotarium

// One album image through the disk cache, decoded off the UI thread for `decodeSize` (in view
// pixels; the decoder multiplies it by the device pixel ratio and takes the cheapest size that
// covers it, the scene graph scales the rest while drawing). While it
// downloads, a progress ring in a `progressBox` square; when it cannot be loaded, the broken
// image icon of `errorIconSize`, which fetches the image again when tapped; a JPEG cut short
// shows the part that arrived with a small broken-image sign in its corner, which does the
// same. Every picture is upright by its EXIF orientation (ScaledImage). With a
// `previewUrl` (the thumbnail), the small picture is shown scaled up at once, under the
// progress ring, until the full image is ready.
Item {
    id: view
    property string url
    property string previewUrl
    property size decodeSize: Qt.size(width, height)
    property int fillMode: Image.PreserveAspectFit
    property real progressBox: 200
    property real errorIconSize: 100
    readonly property alias image: picture
    // The cached file shown (empty until it is there).
    readonly property url localUrl: source.localUrl
    // Asked for only once the view knows a side to decode for: an Image asked for before its
    // view is laid out would decode the whole file (a 12000 x 9000 photograph: 412 MiB).
    readonly property bool sized: decodeSize.width > 0 || decodeSize.height > 0
    readonly property bool ready: picture.status === Image.Ready
    readonly property bool failed: source.status === CachedImageSource.Error || picture.status === Image.Error
    // Shown, but a JPEG cut short: the rest of it never came.
    readonly property bool incomplete: ready && source.incomplete

    CachedImageSource {
        id: source
        url: view.url
    }

    CachedImageSource {
        id: previewSource
        // Only while the full image is on its way.
        url: view.ready || view.failed ? "" : view.previewUrl
    }

    Image {
        id: preview
        objectName: "imagePreview"
        anchors.fill: parent
        asynchronous: true
        fillMode: view.fillMode
        // Decoded as the full image is (upright), and never larger than the file.
        sourceSize: view.decodeSize
        source: previewSource.status === CachedImageSource.Ready && view.sized
                ? ScaledImage.source(previewSource.localUrl, view.fillMode) : ""
        visible: !view.ready && !view.failed && status === Image.Ready
        smooth: true
    }

    Image {
        id: picture
        objectName: "albumImage"
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: view.fillMode
        sourceSize: view.decodeSize
        source: view.sized ? ScaledImage.source(source.localUrl, view.fillMode) : ""
        // No mipmaps: the picture is decoded at most twice the size drawn (the DCT scale that
        // covers the view), which smooth filtering draws well, and mipmaps would add a third
        // to every picture's texture.
        smooth: true
        // A file that does not decode is never shown from the cache again.
        onStatusChanged: if (status === Image.Error) source.markUnreadable()
    }

    Item {
        anchors.centerIn: parent
        width: view.progressBox
        height: view.progressBox
        visible: !view.failed && view.url !== "" && !view.ready
        ProgressRing {
            objectName: "imageProgress"
            anchors.centerIn: parent
            width: parent.width * 0.4
            height: width
            value: source.progress
            indeterminate: source.status !== CachedImageSource.Loading || source.indeterminate
        }
    }

    IconImage {
        objectName: "brokenImage"
        anchors.centerIn: parent
        visible: view.failed
        width: view.errorIconSize
        height: view.errorIconSize
        sourceSize: Qt.size(width, height)
        color: ThemeProvider.dark ? "#BDBDBD" : "#757575"
        source: visible ? "qrc:/Fotarium/assets/icons/broken_image.svg" : ""

        // A tap on the broken image tries once more.
        MouseArea {
            objectName: "imageRetry"
            Accessible.role: Accessible.Button
            Accessible.name: "重新加载图片"
            anchors.fill: parent
            enabled: parent.visible
            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: source.reload()
        }
    }

    // The sign of a picture cut short, small in the bottom right corner of the picture drawn.
    Loader {
        active: view.incomplete
        x: (view.width + picture.paintedWidth) / 2 - width - 4
        y: (view.height + picture.paintedHeight) / 2 - height - 4
        width: Math.max(16, Math.min(32, picture.paintedWidth / 4, picture.paintedHeight / 4))
        height: width
        sourceComponent: Rectangle {
            objectName: "incompleteImage"
            radius: width / 2
            color: "#99000000"
            IconImage {
                anchors.centerIn: parent
                width: parent.width * 0.7
                height: width
                sourceSize: Qt.size(width, height)
                color: "white"
                source: "qrc:/Fotarium/assets/icons/broken_image.svg"
            }
            MouseArea {
                objectName: "incompleteRetry"
                Accessible.role: Accessible.Button
                Accessible.name: "图片不完整，重新加载"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                // Not `source` here: inside the loader that name is the loader's own.
                onClicked: view.reload()
            }
        }
    }

    // Downloads the image anew, whatever the cache holds or remembers of it.
    function reload() {
        source.reload()
    }
}
