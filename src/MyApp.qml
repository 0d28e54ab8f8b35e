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

    // Palette colours glide to a new scheme or brightness instead of jumping.
    property color primaryColor: ThemeProvider.primary
    property color backgroundColor: ThemeProvider.background
    property color foregroundColor: ThemeProvider.onSurface
    Behavior on primaryColor { ColorAnimation { duration: ThemeProvider.transitionMs } }
    Behavior on backgroundColor { ColorAnimation { duration: ThemeProvider.transitionMs } }
    Behavior on foregroundColor { ColorAnimation { duration: ThemeProvider.transitionMs } }

    Material.theme: ThemeProvider.dark ? Material.Dark : Material.Light
    Material.primary: primaryColor
    Material.accent: primaryColor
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
        function onPushRequested(route) {
            navigator.push(route.url, { routeName: route.name, arguments: route.arguments })
        }
        function onPushAndRemoveAllRequested(route) {
            navigator.clear(StackView.Immediate)
            navigator.push(route.url, { routeName: route.name, arguments: route.arguments }, StackView.Immediate)
        }
        function onReplaceRequested(route) {
            navigator.replace(route.url, { routeName: route.name, arguments: route.arguments })
        }
        function onPopRequested() {
            navigator.pop()
        }
    }

    ToastOverlay {
        anchors.fill: parent
    }
}
