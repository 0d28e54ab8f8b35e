import QtQuick
import QtQuick.Controls
import Fotarium

// A drawer of the main frame that stays open under a screen pushed over its frame. Popups are
// drawn above every screen, so while another screen is on top the drawer steps aside at once
// (no slide) and is back, already open, the moment its frame is on top again.
Drawer {
    id: drawer

    // The frame that holds the drawer is the one on top.
    property int hostDepth: 0
    property string hostRoute
    readonly property bool hostActive: RouteManager.routeNames.length === hostDepth
                                       && RouteManager.currentRoute === hostRoute
    property bool openUnderneath: false
    interactive: hostActive
    Overlay.modal: ModalDim {}

    // The style's slides, kept while the drawer steps aside without them.
    property Transition slideIn
    property Transition slideOut

    Component.onCompleted: {
        hostDepth = RouteManager.routeNames.length
        hostRoute = RouteManager.currentRoute
        slideIn = enter
        slideOut = exit
    }
    onHostActiveChanged: {
        if (!hostActive && visible) {
            openUnderneath = true
            exit = null
            close()
            exit = slideOut
        } else if (hostActive && openUnderneath) {
            openUnderneath = false
            enter = null
            open()
            enter = slideIn
            // The wash beneath a drawer follows its position, which has stayed at 1 while it
            // stepped aside: moved once, the new wash takes it up and the page is dimmed again.
            position = 0
            position = 1
        }
    }
}
