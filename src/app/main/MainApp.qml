import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Fotarium

// The main frame: app bar, drawers and the home page.
RoutePage {
    id: frame
    objectName: "mainApp"

    MainAppController {
        id: controller
    }

    readonly property bool valid: controller.versionValid()
    readonly property bool big: AppGlobal.bigScreen

    header: valid ? appBar : null

    ToolBar {
        id: appBar
        objectName: "appBar"
        visible: frame.valid
        Material.foreground: ThemeProvider.onPrimary
        background: Rectangle { color: ThemeProvider.primary }
        RowLayout {
            id: barRow
            anchors.fill: parent
            AppBarButton {
                objectName: "userCentreButton"
                text: "用户中心"
                iconName: "person"
                onClicked: userDrawer.open()
            }
            // The room between the buttons at the start and those at the end. The title stands
            // in it centred on the whole bar, whatever the number of buttons at either end;
            // only when the room is too small for that does it move off the centre (and,
            // narrower still, cut its text), never over a button.
            Item {
                id: titleRoom
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: titleButton.implicitHeight
                ToolButton {
                    id: titleButton
                    objectName: "titleButton"
                    readonly property real barCentre: appBar.width / 2 - appBar.leftPadding - titleRoom.x
                    width: Math.min(implicitWidth, titleRoom.width)
                    height: titleRoom.height
                    x: Math.max(0, Math.min(barCentre - width / 2, titleRoom.width - width))
                    text: "Fotarium" + controller.siteAddress
                    Accessible.name: text
                    font.pixelSize: 18
                    font.bold: true
                    font.capitalization: Font.MixedCase
                    icon.source: "qrc:/Fotarium/assets/icons/touch.svg"
                    icon.color: ThemeProvider.onPrimary
                    LayoutMirroring.enabled: true
                    onClicked: controller.openWebsite()
                }
            }
            Repeater {
                model: frame.big ? actions : []
                delegate: AppBarButton {
                    required property var modelData
                    objectName: "action_" + modelData.icon
                    text: modelData.tip
                    iconName: modelData.icon
                    onClicked: frame.runAction(modelData.action)
                }
            }
            // Beside the actions in a wide window; a tall bar has no room for it beside a
            // centred title (the viewers' "下载整套" opens the panel there).
            AppBarButton {
                objectName: "albumDownloadsButton"
                visible: frame.big
                text: "下载管理"
                iconName: "downloads"
                onClicked: AlbumDownloads.panelOpen = !AlbumDownloads.panelOpen
            }
            AppBarButton {
                objectName: "endDrawerButton"
                visible: !frame.big
                text: "更多"
                iconName: "menu"
                onClicked: endDrawer.open()
            }
        }
    }

    // Built once per frame; the route or action each button runs.
    readonly property var actions: [
        { tip: "模特大全", icon: "group", action: "/ModelMainPage" },
        { tip: "所有分类", icon: "grid", action: "/ClassifyGuide" },
        { tip: "搜索", icon: "search", action: "/SearchPage" },
        { tip: "反馈", icon: "note_edit", action: "/MessageBoardPage" },
        { tip: "全屏或按F11", icon: "fullscreen", action: "fullScreen" },
        { tip: "下载", icon: "download", action: "/DownloadPage" },
        { tip: "永久发布页", icon: "web", action: "website" }
    ]

    // F5 and F11 (AppShortcuts), wherever the focus is while the frame is in front.
    function refresh() { controller.refresh() }
    function toggleFullScreen() { controller.toggleFullScreen() }

    function runAction(action) {
        if (action === "fullScreen")
            controller.toggleFullScreen()
        else if (action === "website")
            controller.openWebsite()
        else
            RouteManager.push(action)
    }

    FocusScope {
        id: body
        anchors.fill: parent
        focus: true
        Component.onCompleted: forceActiveFocus()

        SwipeView {
            id: pages
            objectName: "mainPages"
            anchors.fill: parent
            visible: frame.valid
            interactive: false
            clip: true
            // Behind the blocking message nothing is built: the home feeds ask for nothing.
            HomePageSlot { active: frame.valid }
            Item {
                Label {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "MyPage"
                }
            }
        }

        PageTipInfo {
            objectName: "blockingMessage"
            anchors.fill: parent
            visible: !frame.valid
            text: controller.blockingMessage
        }
    }

    // With the blocking message shown, no drawer opens, not even by a drag from the edge.
    CustomDrawer {
        id: userDrawer
        interactive: frame.valid && hostActive
    }

    // Offered only in a window higher than wide: one that turns wide takes it away, open or not.
    EndDrawer {
        id: endDrawer
        interactive: frame.valid && !frame.big && hostActive
    }
    onBigChanged: {
        if (big) {
            endDrawer.openUnderneath = false
            endDrawer.close()
        }
    }

    BindEmailPrompt {
        allowed: frame.valid
    }
}
