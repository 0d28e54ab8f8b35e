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

    ZoomImageController {
        id: controller
        objectName: "zoomController"
        viewSize: Qt.size(zoom.viewWidth, zoom.viewHeight)
        doubleTapMs: Qt.styleHints.mouseDoubleClickInterval
        onCloseRequested: zoom.close()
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
                anchors.fill: parent
                url: zoom.imageUrl
                // Decoded at the opening size (2x the fitted one).
                decodeSize: Qt.size(zoom.viewWidth * 2, zoom.viewHeight * 2)
                progressBox: 200
                errorIconSize: 15
            }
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
