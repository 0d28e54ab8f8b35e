import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// The application root: the themes and theme mode, the navigator and the first route.
ApplicationWindow {
    id: myApp
    objectName: "myApp"
    visible: false
    width: 1800
    height: 960
    minimumWidth: 500
    minimumHeight: 960

    // ThemeProvider's colours glide to a new scheme or brightness by themselves.
    property color primaryColor: ThemeProvider.primary
    // Checked tabs, focused fields and the like draw text in the accent: the primary colour
    // where it reads on the background, else a darker or lighter shade of it.
    property color accentColor: ThemeProvider.primaryText
    property color backgroundColor: ThemeProvider.background
    property color foregroundColor: ThemeProvider.onSurface

    Material.theme: ThemeProvider.dark ? Material.Dark : Material.Light
    Material.primary: primaryColor
    Material.accent: accentColor
    Material.background: backgroundColor
    Material.foreground: foregroundColor
    color: backgroundColor

    StackView {
        id: navigator
        objectName: "navigator"
        anchors.fill: parent
        Component.onCompleted: {
            CommentGlobal.navigatorKey = navigator
            RouteManager.pushAndRemoveAll("/AsyncLoadInitDataPage")
        }
    }

    Connections {
        target: RouteManager
        // Each request is answered, so that only a screen that was made is recorded.
        function onPushRequested(route) {
            const depth = navigator.depth
            navigator.push(route.url, { routeName: route.name, arguments: route.arguments })
            RouteManager.reportTransition(navigator.depth === depth + 1)
        }
        function onPushAndRemoveAllRequested(route) {
            navigator.clear(StackView.Immediate)
            navigator.push(route.url, { routeName: route.name, arguments: route.arguments }, StackView.Immediate)
            RouteManager.reportTransition(navigator.depth === 1)
        }
        function onReplaceRequested(route) {
            const previous = navigator.currentItem
            navigator.replace(route.url, { routeName: route.name, arguments: route.arguments })
            RouteManager.reportTransition(navigator.currentItem !== null && navigator.currentItem !== previous)
        }
        function onPopRequested() {
            navigator.pop()
        }
    }

    // In the window's overlay, above drawers, dialogs and panels. Made from its file after the
    // window's first frame, so that its popup and button are not loaded before it; a toast
    // raised before that shows as soon as it is made.
    Loader {
        asynchronous: true
        source: "components/ToastOverlay.qml"
    }
}
