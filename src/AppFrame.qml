import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// What the window holds once its first frame is shown: the Material look, the navigator that
// carries out RouteManager's requests, and the toast overlay.
Item {
    id: appFrame

    // The loading screen the window made for its first frame; the navigator's first route.
    property Item firstScreen: null

    // The look is the window's, so that the popups (whose parent is the window's overlay)
    // have it too. ThemeProvider's colours glide to a new scheme or brightness by themselves;
    // checked tabs, focused fields and the like draw text in the accent: the primary colour
    // where it reads on the background, else a darker or lighter shade of it.
    Component.onCompleted: {
        const window = appFrame.Window.window
        window.Material.theme = Qt.binding(() => ThemeProvider.dark ? Material.Dark : Material.Light)
        window.Material.primary = Qt.binding(() => ThemeProvider.primary)
        window.Material.accent = Qt.binding(() => ThemeProvider.primaryText)
        window.Material.background = Qt.binding(() => ThemeProvider.background)
        window.Material.foreground = Qt.binding(() => ThemeProvider.onSurface)
        // Tooltips keep the style's dark look in both themes: light text on their dark grey
        // (the window's foreground would give them dark text there).
        appFrame.ToolTip.toolTip.Material.foreground = "#ffffff"
        focusRing.parent = appFrame.Overlay.overlay
        focusRing.window = window
        shortcuts.attach(appFrame.Overlay.overlay)
        CommentGlobal.navigatorKey = navigator
        RouteManager.attachNavigator("/AsyncLoadInitDataPage")
    }

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
    }

    // The keys of the whole application, and the ring round the control the keyboard reached.
    AppShortcuts {
        id: shortcuts
        anchors.fill: parent
        navigator: navigator
    }
    FocusRing {
        id: focusRing
    }

    // The loading screen while the navigator shows it.
    property Item adoptedScreen: null

    // The page for a route: the loading screen already made, the first time it is asked for,
    // else a new one from the route's file.
    function pageFor(route) {
        const screen = appFrame.firstScreen
        if (!screen || route.name !== screen.routeName)
            return route.url
        appFrame.firstScreen = null
        appFrame.adoptedScreen = screen
        return screen
    }

    // The window made the loading screen, so the navigator only hands it back when it leaves
    // the stack: it goes then, with the panels it may hold open.
    function releaseAdoptedScreen() {
        const screen = appFrame.adoptedScreen
        if (!screen || screen.StackView.view !== null)
            return
        appFrame.adoptedScreen = null
        screen.visible = false
        screen.leave()
        screen.destroy()
    }

    Connections {
        target: RouteManager
        // Each request is answered, so that only a screen that was made is recorded.
        function onPushRequested(route) {
            const depth = navigator.depth
            navigator.push(appFrame.pageFor(route), { routeName: route.name, arguments: route.arguments })
            RouteManager.reportTransition(navigator.depth === depth + 1)
        }
        function onPushAndRemoveAllRequested(route) {
            navigator.clear(StackView.Immediate)
            navigator.push(appFrame.pageFor(route), { routeName: route.name, arguments: route.arguments },
                           StackView.Immediate)
            appFrame.releaseAdoptedScreen()
            RouteManager.reportTransition(navigator.depth === 1)
        }
        function onReplaceRequested(route) {
            const previous = navigator.currentItem
            navigator.replace(appFrame.pageFor(route), { routeName: route.name, arguments: route.arguments })
            appFrame.releaseAdoptedScreen()
            RouteManager.reportTransition(navigator.currentItem !== null && navigator.currentItem !== previous)
        }
        function onPopRequested() {
            navigator.pop()
            appFrame.releaseAdoptedScreen()
        }
    }

    // The downloads panel of the albums being saved, over whichever screen is shown; made from
    // its file only while it is open.
    Loader {
        active: AlbumDownloads.panelOpen
        asynchronous: true
        source: "app/album_download/AlbumDownloadsPanel.qml"
    }

    // In the window's overlay, above drawers, dialogs and panels. Made from its file after the
    // frame, so that its popup and button are not loaded with it; a toast raised before that
    // shows as soon as it is made.
    Loader {
        asynchronous: true
        source: "components/ToastOverlay.qml"
    }
}
