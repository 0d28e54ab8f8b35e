import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The album viewer for windows taller than wide: one image at a time in a pager.
RoutePage {
    id: page
    // Named apart from the id: inside a PortraitImagePage, "controller" is the page's own property.
    readonly property alias viewerController: controller
    objectName: "portraitBrowseBigImage"
    readonly property real w: width
    readonly property real h: height
    // The window's top inset: none on the desktop.
    readonly property real safeTop: 0

    background: Rectangle { color: ThemeProvider.dark ? "black" : "white" }
    readonly property color inkColor: ThemeProvider.dark ? "white" : "black"

    // The keys AppShortcuts hands this viewer: Home and End go to the first and the last image,
    // Space / Page Down and Page Up turn as the arrows do, Ctrl+S saves as the save button does.
    readonly property string keyKind: "portraitViewer"
    readonly property var keyActions: controller.signedIn ? ["first", "last", "next", "previous", "save"] : []
    function keyAction(name) {
        if (name === "first")
            controller.jumpToPage(0)
        else if (name === "last")
            controller.jumpToPage(Math.max(0, controller.imageCount - 1))
        else if (name === "next")
            controller.pageKey(true, false)
        else if (name === "previous")
            controller.pageKey(false, false)
        else if (name === "save")
            controller.save()
    }

    PortraitBrowseBigImageController {
        id: controller
        objectName: "portraitController"
        arguments: page.arguments
        onRefused: (info) => {
            refusal.info = info
            refusal.open()
        }
        onPageJumpRequested: (index, animated) => pager.jump(index, animated)
        onPageTurnRequested: (index) => pager.turn(index)
        onThumbnailDrawerRequested: thumbnails.open()
        onPageListRequested: pageList.open()
        onSignedInChanged: build()
    }
    Component.onCompleted: controller.build()
    StackView.onActivated: {
        controller.build()
        body.forceActiveFocus()
    }

    // Nobody signed in: the login screen stands in place of the viewer.
    Loader {
        objectName: "signedOutLogin"
        anchors.fill: parent
        active: !controller.signedIn
        source: controller.loginPageUrl
    }

    Item {
        id: body
        objectName: "viewerBody"
        anchors.fill: parent
        visible: controller.signedIn
        focus: true

        // Keyboard paging; a held key keeps turning pages at a pace the eye can follow.
        // Ctrl+C copies the image shown, Ctrl+Shift+C its address.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_C && (event.modifiers & Qt.ControlModifier)) {
                if (event.modifiers & Qt.ShiftModifier)
                    controller.copyImageAddress(controller.currentIndex)
                else
                    controller.copyImage(controller.currentIndex)
                event.accepted = true
                return
            }
            switch (event.key) {
            case Qt.Key_Down: case Qt.Key_Right: case Qt.Key_PageDown: case Qt.Key_Space:
                controller.pageKey(true, event.isAutoRepeat); event.accepted = true; break
            case Qt.Key_Up: case Qt.Key_Left: case Qt.Key_PageUp:
                controller.pageKey(false, event.isAutoRepeat); event.accepted = true; break
            case Qt.Key_Escape:
                if (!event.isAutoRepeat)
                    RouteManager.pop()
                event.accepted = true; break
            }
        }

        // 1. The pager; a single tap on it hides or shows the controls.
        ListView {
            id: pager
            objectName: "pager"
            anchors.fill: parent
            readonly property bool vertical: SettingUtil.portraitSwitchDirection === 0
            readonly property real extent: vertical ? height : width
            readonly property real position: extent > 0
                ? (vertical ? contentY - originY : contentX - originX) / extent : 0
            orientation: vertical ? ListView.Vertical : ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            // The neighbouring pages are built (their images fetched and decoded at window size:
            // three decoded images at most, about 25 MB for a 1920 x 1080 window) and the image
            // after the next one is fetched into the disk cache.
            cacheBuffer: Math.max(1, extent)
            readonly property int shownIndex: controller.currentIndex
            onShownIndexChanged: prefetchAhead()
            function prefetchAhead() {
                CustomCacheManager.prefetch(controller.imageUrl(controller.currentIndex + 2))
            }
            reuseItems: false
            clip: true
            model: controller.imageCount

            onPositionChanged: controller.pagerPosition = position
            onMovementEnded: controller.showPage(Math.round(position))
            onCountChanged: {
                placeAtCurrent()
                prefetchAhead()
            }
            onExtentChanged: placeAtCurrent()
            onOrientationChanged: placeAtCurrent()

            function placeAtCurrent() {
                if (count > 0 && !slide.running)
                    positionViewAtIndex(controller.currentIndex, ListView.Beginning)
            }
            function jump(index, animated) {
                slide.stop()
                if (!animated) {
                    positionViewAtIndex(index, ListView.Beginning)
                    controller.showPage(index)
                    return
                }
                // CSS ease-in-out: cubic Bézier (0.42, 0, 0.58, 1).
                slideTo(index, controller.playStepMs, [0.42, 0, 0.58, 1, 1, 1])
            }
            // A key's turn starts at full speed and slows into place (the decelerating curve
            // (0, 0, 0.2, 1)): the next image is in view from the first frame. That frame shows
            // the slide one frame in (the frame it will be on screen), as a display-synchronised
            // animation does (keyTurnHeadStartMs).
            function turn(index) {
                const rest = controller.keyTurnRest(controller.keyTurnHeadStartMs(Window.window))
                const from = vertical ? contentY : contentX
                const to = index * extent + (vertical ? originY : originX)
                slideTo(index, rest.duration, rest.curve, from + (to - from) * rest.covered)
            }
            function slideTo(index, duration, curve, start) {
                slide.stop()
                slide.property = vertical ? "contentY" : "contentX"
                slide.from = start !== undefined ? start : (vertical ? contentY : contentX)
                slide.to = index * extent + (vertical ? originY : originX)
                slide.targetIndex = index
                slide.duration = duration
                slide.easing.bezierCurve = curve
                slide.start()
            }

            NumberAnimation {
                id: slide
                property int targetIndex: 0
                target: pager
                easing.type: Easing.BezierSpline
                onFinished: controller.showPage(targetIndex)
            }

            delegate: PortraitImagePage {
                id: imagePage
                required property int index
                objectName: "portraitPage_" + index
                // A tap shows or hides the buttons.
                Accessible.role: Accessible.Graphic
                Accessible.name: "第" + (index + 1) + "张图片"
                width: pager.width
                height: pager.height
                url: page.viewerController.imageUrl(index)
                previewUrl: page.viewerController.thumbnailUrl(index)
                controller: page.viewerController
                onZoomToggled: (zoomedIn) => page.viewerController.onZoomStateChanged(zoomedIn)
                onTapped: page.viewerController.toggleControls()
                Connections {
                    target: page.viewerController
                    function onCurrentIndexChanged() {
                        if (page.viewerController.currentIndex !== imagePage.index)
                            imagePage.resetZoom()
                    }
                }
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

        // 2. Progress bar, while the controls are hidden.
        Rectangle {
            objectName: "progressBar"
            visible: controller.controlsHidden
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 4
            color: ThemeProvider.dark ? "black" : "white"
            Rectangle {
                height: parent.height
                width: controller.imageCount > 0
                       ? parent.width * (controller.currentIndex + 1) / controller.imageCount : 0
                color: ThemeProvider.primary
            }
        }

        // Strips under the page number and the title area.
        ViewerStrip {
            objectName: "pageNumberStrip"
            target: pageNumber
            margin: 4
            radius: 6
        }
        ViewerStrip {
            objectName: "titleStrip"
            target: titleArea
            x: 0
            width: page.w
        }

        // 3. Page number.
        Label {
            id: pageNumber
            objectName: "pageNumber"
            textFormat: Text.PlainText
            visible: !controller.controlsHidden
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: page.h * 0.02
            text: (controller.currentIndex + 1) + " / " + controller.imageCount
            font.bold: true
            font.pixelSize: Math.max(1, Math.round(page.h * 0.02))
            color: page.inkColor
            style: Text.Outline
            styleColor: ThemeProvider.dark ? "black" : "white"
        }

        // 4. Title area.
        Column {
            id: titleArea
            objectName: "titleArea"
            visible: !controller.controlsHidden
            x: page.w * 0.005
            y: page.safeTop
            width: page.w - x

            RowLayout {
                width: parent.width
                spacing: 0
                AlbumViewerButton {
                    objectName: "backButton"
                    text: "返回"
                    iconName: "back"
                    iconSize: page.h * 0.04
                    onClicked: RouteManager.pop()
                }
                Item { Layout.fillWidth: true }
                AlbumViewerButton {
                    objectName: "saveButton"
                    text: "保存图片"
                    iconName: "save"
                    iconSize: page.h * 0.04
                    onClicked: controller.save()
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
                    objectName: "playButton"
                    text: controller.isPlaying ? "停止" : "定时"
                    iconName: controller.isPlaying ? "stop" : "play"
                    iconSize: page.h * 0.04
                    onClicked: controller.isPlaying ? controller.stopPlay() : controller.startPaly()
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
                    objectName: "switchPageButton"
                    text: "跳转页面"
                    iconName: "page_jump"
                    iconSize: page.h * 0.04
                    onClicked: controller.switchPage()
                }
                Item { implicitWidth: page.w * 0.01 }
            }
            Label {
                objectName: "albumTitle"
                width: page.w * 0.9
                text: controller.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Math.max(1, Math.round(page.h * 0.016))
                color: page.inkColor
                style: Text.Outline
                styleColor: ThemeProvider.dark ? "black" : "white"
            }
        }
    }

    PortraitThumbnailDrawer {
        id: thumbnails
        controller: page.viewerController
        windowWidth: page.w
        windowHeight: page.h
        interactive: opened
        onChosen: (index) => controller.jumpToPage(index)
        onClosed: body.forceActiveFocus()
    }

    AlbumPageListDrawer {
        id: pageList
        count: controller.imageCount
        current: controller.currentIndex
        interactive: opened
        onChosen: (index) => controller.jumpToPage(index)
        onClosed: body.forceActiveFocus()
    }

    AlbumRefusalDialog {
        id: refusal
        onClosed: body.forceActiveFocus()
    }
}
