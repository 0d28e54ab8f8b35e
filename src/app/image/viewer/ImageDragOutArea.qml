import QtQuick
import Fotarium

// Drags the image at `url` out of the viewer while Ctrl is held: the picture's file (a copy
// the C++ side makes) drops onto a file manager or another application. Without Ctrl the
// pointer pages, pans and zooms as before; with Ctrl this area takes the drag, so the pager
// never steals it.
Item {
    id: area
    property string url
    readonly property alias dragOut: dragOut
    readonly property alias gestureActive: handler.active
    // System drags started from this area, for tests.
    property int dragsStarted: 0

    AlbumImageDragOut {
        id: dragOut
        objectName: "imageDragOut"
        onChanged: Qt.callLater(area.startWhenReady)
    }

    // Started by hand once the copy exists (the copy may still be on its way when the gesture
    // begins), never through a binding: the system drag runs until the button is released and
    // then clears `active` itself.
    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: dragOut.mimeData
    Drag.onDragStarted: area.dragsStarted++

    function startWhenReady() {
        if (handler.active && dragOut.ready && dragOut.url === area.url && !area.Drag.active)
            area.Drag.active = true
    }

    DragHandler {
        id: handler
        objectName: "imageDragOutHandler"
        target: null
        acceptedModifiers: Qt.ControlModifier
        // Once it has the pointer, no pager or flickable takes it away.
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            if (active) {
                dragOut.prepare(area.url)
                Qt.callLater(area.startWhenReady)
            }
        }
    }
}
