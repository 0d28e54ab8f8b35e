import QtQuick
import QtQuick.Controls
import Fotarium

// One page of the portrait pager: the full-size image fitted into the window (the contained
// scale), zoomable by a pinch or Ctrl + wheel up to the scale at which it covers the window.
Item {
    id: page
    property string url
    // The thumbnail, shown scaled up while the full image downloads.
    property string previewUrl
    property PortraitBrowseBigImageController controller
    // Reported when a person zooms the page in or back to its fitted size; putting the page
    // back when it is left (resetZoom) is no zoom of the person's and is not reported, so that
    // auto-play started on a zoomed page is not stopped by its own first turn.
    signal zoomToggled(bool zoomedIn)
    // A single tap on the page; the pager (a Flickable) would keep it from its parents.
    signal tapped()

    readonly property real maxScale: !controller ? 1 : controller.coverScaleRatio(
                                         Qt.size(view.image.implicitWidth, view.image.implicitHeight),
                                         Qt.size(width, height))
    readonly property bool zoomed: view.scale > 1.001
    property bool resetting: false
    onZoomedChanged: {
        if (!zoomed) {
            view.x = 0
            view.y = 0
        }
        if (!resetting)
            zoomToggled(zoomed)
    }
    clip: true

    AlbumImageView {
        id: view
        width: page.width
        height: page.height
        url: page.url
        previewUrl: page.previewUrl
        // Decoded at the size shown: fitted into the page.
        decodeSize: Qt.size(page.width, page.height)
        progressBox: 200
        errorIconSize: 100
    }

    TapHandler {
        objectName: "pageTap"
        onTapped: page.tapped()
    }

    // Ctrl + drag takes the picture out of the viewer.
    ImageDragOutArea {
        objectName: "pageDragOut"
        anchors.fill: parent
        url: page.url
    }

    PinchHandler {
        id: pinch
        target: view
        minimumScale: 1.0
        maximumScale: Math.max(1.0, page.maxScale)
        minimumRotation: 0
        maximumRotation: 0
    }

    WheelHandler {
        acceptedModifiers: Qt.ControlModifier
        onWheel: (event) => {
            const factor = Math.pow(1.0015, event.angleDelta.y)
            view.scale = Math.max(1.0, Math.min(page.maxScale, view.scale * factor))
        }
    }

    // Leaving the page puts it back to its fitted size.
    function resetZoom() {
        resetting = true
        view.scale = 1.0
        view.x = 0
        view.y = 0
        resetting = false
    }
}
