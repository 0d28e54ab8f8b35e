import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The album viewer for windows at least as wide as high: pages of eight full-height images in
// a vertical list, turned by buttons, the page list and the arrow keys.
RoutePage {
    id: page
    objectName: "landscapeMultBigImage"
    readonly property real w: width
    readonly property real h: height
    readonly property color inkColor: ThemeProvider.dark ? "white" : "black"

    // The keys AppShortcuts hands this viewer: Space / Page Down and Page Up turn pages, Home
    // and End go to the first and the last page.
    readonly property string keyKind: "landscapeViewer"
    readonly property var keyActions: controller.signedIn ? ["first", "last", "next", "previous"] : []
    function keyAction(name) {
        if (name === "first")
            controller.switchToPage(0)
        else if (name === "last")
            controller.switchToPage(Math.max(0, controller.pageCount - 1))
        else if (name === "next")
            controller.nextPage()
        else if (name === "previous")
            controller.lastPage()
    }

    LandscapeMultBigImageController {
        id: controller
        objectName: "landscapeController"
        arguments: page.arguments
        viewHeight: page.h
        onRefused: (info) => {
            refusal.info = info
            refusal.open()
        }
        onScrollRequested: (offset) => list.contentY = list.originY + offset
        onCloseRequested: RouteManager.pop()
        onSignedInChanged: build()
    }
    Component.onCompleted: {
        controller.build()
        keyHandler.forceActiveFocus()
    }
    // Coming back from a screen pushed on top (the main frame) redraws the favourite state
    // and gives the keys back.
    StackView.onActivated: {
        controller.build()
        keyHandler.forceActiveFocus()
    }

    // Nobody signed in: the login screen stands in place of the viewer.
    Loader {
        objectName: "signedOutLogin"
        anchors.fill: parent
        active: !controller.signedIn
        source: controller.loginPageUrl
    }

    // The key handler wraps the body and keeps the focus: buttons never take it, and it
    // comes back when a drawer, dialog or the zoom view closes.
    FocusScope {
        id: keyHandler
        objectName: "keyHandler"
        anchors.fill: parent
        visible: controller.signedIn
        focus: true

        Keys.onPressed: (event) => {
            // Ctrl+C copies the image in view (the one across the upper part of the list),
            // Ctrl+Shift+C its address.
            if (event.key === Qt.Key_C && (event.modifiers & Qt.ControlModifier)) {
                const row = Math.max(0, list.indexAt(list.width / 2, list.contentY + list.height * 0.25))
                if (event.modifiers & Qt.ShiftModifier)
                    controller.copyImageAddress(controller.imageIndexAt(row))
                else
                    controller.copyImage(controller.imageIndexAt(row))
                event.accepted = true
                return
            }
            event.accepted = controller.switchPageKeyboardListener(event.key, true, event.isAutoRepeat)
        }
        Keys.onReleased: (event) => {
            event.accepted = controller.switchPageKeyboardListener(event.key, false, event.isAutoRepeat)
        }

        ListView {
            id: list
            objectName: "imageList"
            anchors.fill: parent
            enabled: page.zoomView === null
            anchors.leftMargin: page.w * 0.01
            anchors.rightMargin: page.w * 0.01
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            // Items within one window height beyond the visible part are prepared ahead.
            cacheBuffer: Math.max(1, page.h)
            model: controller.pageImageUrls
            onContentYChanged: controller.contentOffset = contentY - originY
            readonly property real maxOffset: Math.max(0, contentHeight - height)
            onMaxOffsetChanged: controller.maxContentOffset = maxOffset
            Component.onCompleted: controller.maxContentOffset = maxOffset

            ScrollBar.vertical: ScrollBar {
                objectName: "imageScrollBar"
                policy: ScrollBar.AlwaysOn
                interactive: true
                focusPolicy: Qt.NoFocus
                width: page.w * 0.005 + 4
                contentItem: Rectangle {
                    implicitWidth: page.w * 0.005
                    radius: 8
                    color: ThemeProvider.primary
                }
            }

            // Once every image built for this page is shown, the next page's images are fetched
            // into the disk cache. The check runs only until that is done, and only while the
            // viewer is the screen in front (a main frame pushed over it hides it).
            Timer {
                objectName: "prefetchCheck"
                interval: 300
                repeat: true
                running: controller.loaded && !controller.followingPagePrefetched && page.visible
                onTriggered: {
                    const items = list.contentItem.children
                    for (let i = 0; i < items.length; ++i) {
                        if (items[i].settled === false)
                            return
                    }
                    controller.prefetchFollowingPage()
                }
            }

            delegate: LandscapeImageItem {
                required property int index
                required property string modelData
                objectName: "landscapeItem_" + index
                // A tap opens the image in the zoom view.
                Accessible.role: Accessible.Button
                Accessible.name: "第" + (controller.imageIndexAt(index) + 1) + "张图片"
                width: list.width
                height: implicitHeight
                url: modelData
                windowHeight: page.h
                onOpened: page.openZoom(modelData)
            }
        }

        BusyIndicator {
            objectName: "loadingIndicator"
            anchors.centerIn: parent
            running: controller.loading
            visible: running
        }

        // A request that failed on the network: its reason and "重试", in the viewer's own
        // colours so that the title area over it reads as before.
        Column {
            objectName: "loadErrorPage"
            anchors.centerIn: parent
            width: parent.width * 0.8
            spacing: 24
            visible: controller.loadError.length > 0
            property alias text: loadErrorText.text
            Label {
                id: loadErrorText
                width: parent.width
                text: controller.loadError
                textFormat: Text.PlainText
                color: page.inkColor
                font.pixelSize: 18
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            BoxButton {
                objectName: "loadRetryButton"
                text: "重试"
                Accessible.name: text
                anchors.horizontalCenter: parent.horizontalCenter
                focusPolicy: Qt.NoFocus
                onClicked: controller.retryLoad()
            }
        }

        // Strips under the title, the page counter and the corner buttons.
        ViewerStrip {
            objectName: "titleStrip"
            target: titleArea
            x: 0
            width: page.w
        }
        ViewerStrip {
            objectName: "pageSwitchStrip"
            target: pageSwitchRow
            margin: 4
            radius: 8
        }
        ViewerStrip {
            objectName: "cornerStrip"
            target: cornerButtons
            margin: 4
            radius: 8
        }

        // Title area: back and the album title.
        RowLayout {
            id: titleArea
            objectName: "titleArea"
            x: page.h * 0.005
            y: 0
            width: page.w * 0.8
            AlbumViewerButton {
                objectName: "backButton"
                text: "返回"
                iconName: "back"
                iconSize: page.h * 0.04
                onClicked: RouteManager.pop()
            }
            Label {
                objectName: "albumTitle"
                Layout.fillWidth: true
                text: controller.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Math.max(1, Math.round(page.h * 0.016))
                color: page.inkColor
            }
        }

        // Page-switch row.
        Row {
            id: pageSwitchRow
            objectName: "pageSwitchRow"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: page.h * 0.01
            spacing: page.w * 0.01
            Button {
                objectName: "previousPageButton"
                text: "上一页"
                Accessible.name: text
                flat: true
                focusPolicy: Qt.NoFocus
                font.bold: true
                font.pixelSize: Math.max(1, Math.round(page.h * 0.02))
                onClicked: controller.lastPage()
            }
            Label {
                objectName: "pageIndicator"
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: controller.pageIndicator
                font.pixelSize: Math.max(1, Math.round(page.h * 0.02))
                color: page.inkColor
            }
            Button {
                objectName: "nextPageButton"
                text: "下一页"
                Accessible.name: text
                flat: true
                focusPolicy: Qt.NoFocus
                font.bold: true
                font.pixelSize: Math.max(1, Math.round(page.h * 0.02))
                onClicked: controller.nextPage()
            }
        }

        // The four corner buttons, bottom right.
        Column {
            id: cornerButtons
            objectName: "cornerButtons"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: page.w * 0.01 + page.w * 0.005 + 8
            anchors.bottomMargin: page.h * 0.01
            spacing: page.h * 0.01
            AlbumViewerButton {
                objectName: "scrollTopButton"
                text: "回顶部"
                iconName: "arrow_up"
                iconSize: page.h * 0.04
                onClicked: controller.scrollTop()
            }
            AlbumViewerButton {
                objectName: "switchPageButton"
                text: "跳转页面"
                iconName: "page_jump"
                iconSize: page.h * 0.04
                onClicked: pageList.open()
            }
            AlbumViewerButton {
                objectName: "collectButton"
                text: controller.isCollected ? "取消收藏" : "添加收藏"
                iconName: controller.isCollected ? "star_filled" : "star"
                iconColor: controller.isCollected ? "red" : page.inkColor
                iconSize: page.h * 0.04
                onClicked: controller.toggleCollect()
            }
            AlbumViewerButton {
                objectName: "saveAlbumButton"
                text: "下载整套"
                iconName: "download_album"
                iconSize: page.h * 0.04
                enabled: controller.imageCount > 0
                onClicked: AlbumDownloads.saveAlbum(controller.albumType, controller.imageId, controller.title, controller.imagePaths)
            }
            AlbumViewerButton {
                objectName: "homeButton"
                text: "回主页"
                iconName: "home"
                iconSize: page.h * 0.04
                onClicked: RouteManager.push("/")
            }
        }
    }

    // The zoom view over the viewer; while it is open, nothing beneath takes pointer input.
    property var zoomView: null
    function openZoom(url) {
        if (zoomView)
            return
        // The view's size stays bound to the window (ZoomImage's own default), so a resize
        // while it is open keeps the image layer over the whole view.
        zoomView = zoomComponent.createObject(page, { imageUrl: url })
        zoomView.closed.connect(() => {
            // It also closes while the viewer itself is being torn down (the viewer left with
            // the zoom view open): then there is no page left to give the focus back to.
            if (!page)
                return
            page.zoomView = null
            if (keyHandler)
                keyHandler.forceActiveFocus()
        })
        zoomView.open()
    }
    Component {
        id: zoomComponent
        ZoomImage { }
    }

    AlbumPageListDrawer {
        id: pageList
        count: controller.pageCount
        current: controller.currentPage
        interactive: opened
        onChosen: (index) => controller.switchToPage(index)
        onClosed: keyHandler.forceActiveFocus()
    }

    AlbumRefusalDialog {
        id: refusal
        onClosed: keyHandler.forceActiveFocus()
    }
}
