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

    AlbumImageDragOut {
        id: dragOut
        objectName: "imageDragOut"
    }

    Drag.dragType: Drag.Automatic
    Drag.supportedActions: Qt.CopyAction
    Drag.mimeData: dragOut.mimeData
    Drag.active: handler.active && dragOut.ready && dragOut.url === area.url

    DragHandler {
        id: handler
        objectName: "imageDragOutHandler"
        target: null
        acceptedModifiers: Qt.ControlModifier
        // Once it has the pointer, no pager or flickable takes it away.
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: if (active) dragOut.prepare(area.url)
    }
}
