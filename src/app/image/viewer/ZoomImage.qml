import QtQuick
import QtQuick.Controls
import Fotarium

// One full-size image over the whole window, opened at 2x and centred: pinch, drag or wheel
// to zoom between 1x and 3x and move it, double tap for 1x / 2x, single tap or the back
// button (or Escape) to close. Made for one opening and destroyed when closed.
Popup {
    id: zoom
    property string imageUrl
    // The live size of the area the view fills (the window), never a copy taken at opening.
    property real viewWidth: parent ? parent.width : 0
    property real viewHeight: parent ? parent.height : 0
    readonly property alias controller: controller

    objectName: "zoomImage"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    transformOrigin: Item.Center
    background: Rectangle { color: ThemeProvider.dark ? "black" : "white" }
    onClosed: destroy()

    // Enters from the centre of the window.
    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.2; to: 1.0; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: 180 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: 120 }
    }

    // Keys while the view is open: + and - zoom by steps about the centre, 0 goes back to the
    // opening 2x, the arrows move the picture, Ctrl+S saves it (Escape closes the view).
    Shortcut {
        sequences: ["+", "=", "Ctrl++", "Ctrl+="]
        enabled: zoom.opened
        onActivated: controller.zoomStep(1)
    }
    Shortcut {
        sequences: ["-", "Ctrl+-"]
        enabled: zoom.opened
        onActivated: controller.zoomStep(-1)
    }
    Shortcut {
        sequences: ["0", "Ctrl+0"]
        enabled: zoom.opened
        onActivated: controller.resetZoom()
    }
    Shortcut {
        sequence: "Left"
        enabled: zoom.opened
        onActivated: controller.panBy(Qt.point(zoom.viewWidth * controller.panShare, 0))
    }
    Shortcut {
        sequence: "Right"
        enabled: zoom.opened
        onActivated: controller.panBy(Qt.point(-zoom.viewWidth * controller.panShare, 0))
    }
    Shortcut {
        sequence: "Up"
        enabled: zoom.opened
        onActivated: controller.panBy(Qt.point(0, zoom.viewHeight * controller.panShare))
    }
    Shortcut {
        sequence: "Down"
        enabled: zoom.opened
        onActivated: controller.panBy(Qt.point(0, -zoom.viewHeight * controller.panShare))
    }
    Shortcut {
        sequence: "Ctrl+S"
        enabled: zoom.opened
        autoRepeat: false
        onActivated: controller.save(zoom.imageUrl)
    }

    ZoomImageController {
        id: controller
        objectName: "zoomController"
        viewSize: Qt.size(zoom.viewWidth, zoom.viewHeight)
        doubleTapMs: Qt.styleHints.mouseDoubleClickInterval
        onCloseRequested: zoom.close()
    }

    // Asks for the part in view at the zoom in force, unless the whole picture is already as
    // sharp (a small file, or a zoom near 1x). Sizes in view pixels: the Image reports its
    // picture's size divided by the device pixel ratio it was decoded for.
    function sharpen() {
        const needed = detail.picture.width * controller.scale
        if (!whole.ready || whole.incomplete || whole.image.implicitWidth >= needed * 0.95) {
            detail.source = ""
            return
        }
        const share = controller.visibleShare(detail.picture)
        detail.share = share
        detail.sourceSize = Qt.size(Math.ceil(share.width * detail.picture.width * controller.scale),
                                    Math.ceil(share.height * detail.picture.height * controller.scale))
        detail.source = ScaledImage.regionSource(whole.localUrl, share)
    }

    contentItem: Item {
        id: area
        clip: true

        // The image layer: fitted into the view, drawn at offset + scale * p.
        Item {
            id: layer
            objectName: "zoomLayer"
            width: controller.viewSize.width
            height: controller.viewSize.height
            x: controller.offset.x
            y: controller.offset.y
            scale: controller.scale
            transformOrigin: Item.TopLeft

            AlbumImageView {
                id: whole
                anchors.fill: parent
                url: zoom.imageUrl
                // The whole picture at its fitted size; the part in view comes sharper above it.
                decodeSize: Qt.size(zoom.viewWidth, zoom.viewHeight)
                progressBox: 200
                errorIconSize: 15
            }

            // The part in view decoded for the zoom in force, asked for once the picture rests
            // (so memory follows what is shown, not the file's size); laid over the whole
            // picture where that part lies, it moves and scales with the layer.
            Image {
                id: detail
                objectName: "zoomDetail"
                property rect share
                readonly property rect picture: Qt.rect((layer.width - whole.image.paintedWidth) / 2,
                                                        (layer.height - whole.image.paintedHeight) / 2,
                                                        whole.image.paintedWidth, whole.image.paintedHeight)
                x: picture.x + share.x * picture.width
                y: picture.y + share.y * picture.height
                width: share.width * picture.width
                height: share.height * picture.height
                visible: status === Image.Ready && whole.ready && !whole.incomplete
                asynchronous: true
                cache: false
                smooth: true
            }
        }

        Timer {
            id: rest
            interval: 150
            onTriggered: zoom.sharpen()
        }
        Connections {
            target: controller
            function onTransformChanged() { rest.restart() }
        }
        Connections {
            target: whole
            function onReadyChanged() { rest.restart() }
        }

        PinchHandler {
            id: pinch
            target: null
            minimumRotation: 0
            maximumRotation: 0
            onActiveChanged: {
                if (active)
                    controller.handleOnScaleStart(centroid.position)
                else
                    controller.handleOnScaleEnd(Qt.point(centroid.velocity.x, centroid.velocity.y))
            }
            onUpdated: if (active) controller.handleOnScaleUpdate(centroid.position, activeScale)
        }

        DragHandler {
            id: drag
            target: null
            enabled: !pinch.active
            // Ctrl + drag is the drag-out gesture below.
            acceptedModifiers: Qt.NoModifier
            onActiveChanged: {
                if (active)
                    controller.handleOnScaleStart(centroid.position)
                else
                    controller.handleOnScaleEnd(Qt.point(centroid.velocity.x, centroid.velocity.y))
            }
            onCentroidChanged: if (active) controller.handleOnScaleUpdate(centroid.position, 1.0)
        }

        WheelHandler {
            onWheel: (event) => controller.zoomBy(point.position, Math.pow(1.0015, event.angleDelta.y))
        }

        TapHandler {
            objectName: "zoomTap"
            onTapped: controller.tapped()
        }

        // Ctrl + drag takes the picture out of the viewer.
        ImageDragOutArea {
            objectName: "zoomDragOut"
            anchors.fill: parent
            url: zoom.imageUrl
        }

        AlbumViewerButton {
            objectName: "zoomBackButton"
            x: zoom.height * 0.005
            y: 0
            text: "返回"
            iconName: "back"
            iconSize: zoom.height * 0.04
            onClicked: zoom.close()
        }
    }
}
