import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Fotarium

// The home page: a row of tabs ("推荐", "最新", then one per album type the server names) over
// the feeds, which can also be switched by swiping; the running notice along the bottom for
// the first 10 seconds; the refresh and go-to-top buttons.
Item {
    id: page
    objectName: "imagePage"

    readonly property alias controller: controller
    readonly property alias pages: pages
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960

    ImagePageController {
        id: controller
        // A main frame pushed over this one hides it: its feeds then leave F5 and the
        // buttons to the frame on top.
        active: page.visible
    }

    TabBar {
        id: tabBar
        objectName: "homeTabBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        currentIndex: pages.currentIndex
        onCurrentIndexChanged: pages.currentIndex = currentIndex
        background: Item {}

        // Tabs keep their natural width and line up from the start edge; the row scrolls.
        contentItem: ListView {
            model: tabBar.contentModel
            currentIndex: tabBar.currentIndex
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.AutoFlickIfNeeded
            clip: true
            spacing: 4
            highlightMoveDuration: 0
            highlightRangeMode: ListView.ApplyRange
            preferredHighlightBegin: 40
            preferredHighlightEnd: width - 40
        }

        Repeater {
            model: controller.tabs
            delegate: TabButton {
                id: tab
                required property int index
                required property string title
                objectName: "homeTab_" + index
                text: title
                Accessible.name: title
                width: implicitWidth
                font.weight: 700
                // Material would capitalise the label; the types are named in mixed case.
                font.capitalization: Font.MixedCase
                font.pixelSize: Math.max(1, Math.round((tab.checked ? 0.03 : 0.02) * page.windowHeight))
                contentItem: Text {
                    text: tab.text
                    textFormat: Text.PlainText
                    font: tab.font
                    color: tab.checked ? ThemeProvider.primaryText : ThemeProvider.onSurface
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Item {
                    // The indicator is as wide as the label.
                    Rectangle {
                        visible: tab.checked
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: tab.contentItem.implicitWidth
                        height: 3
                        radius: 1.5
                        color: ThemeProvider.primary
                    }
                }
            }
        }
    }

    SwipeView {
        id: pages
        objectName: "homePages"
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        onCurrentIndexChanged: controller.onTabChanged(currentIndex)

        Repeater {
            model: controller.tabs
            delegate: Loader {
                id: feedLoader
                required property int index
                required property int feed
                required property var feedArguments
                required property bool keepAlive

                objectName: "homeFeed_" + index
                // Kept feeds are made the first time their tab shows and then stay; a type feed
                // exists only while its tab is the current one.
                property bool everShown: false
                readonly property bool isCurrent: SwipeView.isCurrentItem
                onIsCurrentChanged: if (isCurrent) everShown = true
                active: isCurrent || (keepAlive && everShown)
                sourceComponent: feed === HomeTabListModel.CommendFeed ? commendFeed
                               : feed === HomeTabListModel.NewestFeed ? newestFeed : typeFeed

                Component {
                    id: commendFeed
                    ImageHomeRandomCommendPage { arguments: feedLoader.feedArguments; homePage: page.controller }
                }
                Component {
                    id: newestFeed
                    ImageMostNewPage { arguments: feedLoader.feedArguments; homePage: page.controller }
                }
                Component {
                    id: typeFeed
                    ImageRandomPage { arguments: feedLoader.feedArguments; homePage: page.controller }
                }
            }
        }
    }

    Loader {
        objectName: "homeNotice"
        active: controller.showNotice
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 5
        anchors.rightMargin: 5
        anchors.bottomMargin: 10
        height: 30
        sourceComponent: Marquee {
            text: page.controller.noticeText
        }
    }

    Column {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 50
        spacing: 12

        HomeFloatingButton {
            objectName: "refreshButton"
            visible: controller.refreshButtonVisible
            text: "刷新或按F5"
            iconName: "refresh"
            iconSize: 0.04 * page.windowHeight
            onClicked: controller.refresh()
        }
        HomeFloatingButton {
            objectName: "goTopButton"
            visible: controller.goTopButtonVisible
            text: "回顶部"
            iconName: "arrow_up"
            iconSize: 0.04 * page.windowHeight
            onClicked: controller.goToTop()
        }
    }
}
