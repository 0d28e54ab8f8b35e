import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Fotarium

// One album image through the disk cache, decoded off the UI thread for `decodeSize` (in view
// pixels; the decoder multiplies it by the device pixel ratio and takes the cheapest size that
// covers it, the scene graph scales the rest while drawing). While it
// downloads, a progress ring in a `progressBox` square; when it cannot be loaded, the broken
// image icon of `errorIconSize`, which fetches the image again when tapped. With a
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
    readonly property bool ready: picture.status === Image.Ready
    readonly property bool failed: source.status === CachedImageSource.Error || picture.status === Image.Error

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
        source: previewSource.status === CachedImageSource.Ready ? previewSource.localUrl : ""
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
        source: ScaledImage.source(source.localUrl, view.fillMode)
        smooth: true
        mipmap: true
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
}
