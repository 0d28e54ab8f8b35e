import QtQuick
import Fotarium

// The application root: a plain window, so that its first frame, the loading screen, needs
// none of the controls' modules (loading them took about a fifth of the start). Right after
// that frame the window makes its frame (AppFrame.qml): the Material look, the navigator, which
// takes in the loading screen as its first route, and the toast overlay.
Window {
    id: myApp
    objectName: "myApp"
    visible: false
    width: 1800
    height: 960
    color: ThemeProvider.background

    // The loading screen, made with the window; the navigator adopts it.
    property Item firstScreen: null

    Component {
        id: firstScreenPart
        LoadDataPage {
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
        }
    }

    Component.onCompleted: firstScreen = firstScreenPart.createObject(myApp.contentItem,
                                                                      { routeName: "/AsyncLoadInitDataPage" })

    // Made on Qt's loader thread and in slices, so the loading screen keeps moving meanwhile;
    // navigation asked for before it is there waits for it (RouteManager).
    Loader {
        id: frame
        objectName: "appFrame"
        anchors.fill: parent
        asynchronous: true
    }

    // Called once the first frame is on the screen (see startApplication).
    function makeFrame() {
        if (frame.status === Loader.Null)
            frame.setSource("AppFrame.qml", { firstScreen: myApp.firstScreen })
    }
}
