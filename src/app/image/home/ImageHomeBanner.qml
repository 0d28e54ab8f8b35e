import QtQuick
import QtQuick.Controls
import Fotarium

// The home banner: a carousel with the statistics card first and the server's banner albums
// after it. One card fills the carousel in a tall window, three stand side by side in a wide
// one. It advances by itself, wraps after the last card, and a tap on an album card opens it.
Item {
    id: banner
    objectName: "homeBanner"

    readonly property alias controller: controller
    readonly property alias carousel: carousel
    readonly property real windowHeight: Window.height > 0 ? Window.height : 960
    readonly property int cardsPerView: AppGlobal.bigScreen ? 3 : 1
    readonly property real cardWidth: width / cardsPerView

    // Rebuilds the slides from the server information.
    function initData() { controller.initData() }

    ImageHomeBannerController {
        id: controller
        autoPlay: banner.visible && !carousel.dragging
    }

    PathView {
        id: carousel
        objectName: "bannerCarousel"
        anchors.fill: parent
        clip: true
        model: controller.slides
        currentIndex: controller.currentIndex
        onCurrentIndexChanged: controller.currentIndex = currentIndex
        // Enough cards on the path for the visible ones and one beyond each side.
        pathItemCount: Math.min(controller.slides.count, banner.cardsPerView + 2)
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        highlightRangeMode: PathView.StrictlyEnforceRange
        snapMode: PathView.SnapOneItem
        highlightMoveDuration: controller.transitionDuration
        interactive: controller.slides.count > 1
        focus: true
        Keys.onLeftPressed: decrementCurrentIndex()
        Keys.onRightPressed: incrementCurrentIndex()
        Keys.onReturnPressed: controller.openCard(currentIndex)

        path: Path {
            startX: carousel.width / 2 - banner.cardWidth * carousel.pathItemCount / 2
            startY: carousel.height / 2
            PathLine {
                x: carousel.width / 2 + banner.cardWidth * carousel.pathItemCount / 2
                y: carousel.height / 2
            }
        }

        // The path places a slot of no width; the card is centred on it. So a card stays
        // centred whenever its width follows the window, whatever the order in which the view
        // and the card learn of a resize.
        delegate: Item {
            id: slot
            required property int index
            required property bool isStatistics
            required property var lines
            required property string title
            required property string coverUrl

            width: 0
            height: carousel.height

            Item {
                id: card
                objectName: "bannerCard_" + slot.index
                x: -width / 2
                width: banner.cardWidth
                height: parent.height
                Accessible.role: slot.isStatistics ? Accessible.StaticText : Accessible.Button
                Accessible.name: slot.isStatistics ? slot.lines.join(" ") : slot.title

                // Statistics card.
                Rectangle {
                    objectName: "statisticsCard"
                    visible: slot.isStatistics
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    radius: 15
                    color: ThemeProvider.primary
                    Column {
                        anchors.centerIn: parent
                        spacing: 0.004 * banner.windowHeight
                        Repeater {
                            model: slot.isStatistics ? slot.lines : []
                            delegate: Text {
                                required property string modelData
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData
                                textFormat: Text.PlainText
                                font.weight: 600
                                font.pixelSize: Math.max(1, Math.round(0.02 * banner.windowHeight))
                                color: ThemeProvider.onPrimary
                            }
                        }
                    }
                }

                // Album card; the statistics card has no cover to fetch.
                Loader {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    active: !slot.isStatistics
                    // A shown cover has the shade and the rounded corners painted in (CoverLook),
                    // so a slide moves finished pictures and the title; the shade's and the
                    // corners' items stand in only while there is no cover (the ring, the
                    // broken-image sign). While the theme glides, the cover's own mask rounds it.
                    sourceComponent: Item {
                        id: albumCard
                        readonly property real shadeShare: 0.3
                        readonly property bool standIn: !albumCover.showsCover
                        clip: standIn
                        ImageCoverItem {
                            id: albumCover
                            anchors.fill: parent
                            baseUrl: ServerInfo.imageCoverBase
                            coverUrl: slot.coverUrl
                            title: slot.title
                            showTitle: false
                            cornerRadius: 20
                            shadeShare: albumCard.shadeShare
                        }
                        Rectangle {
                            objectName: "bannerShade"
                            visible: albumCard.standIn
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: parent.height * albumCard.shadeShare
                            // Dark enough under the white title whatever the cover holds.
                            gradient: Gradient {
                                GradientStop { position: 0; color: "transparent" }
                                GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.45) }
                                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.65) }
                            }
                        }
                        Text {
                            objectName: "bannerTitle"
                            property bool drawnOverImage: true
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.leftMargin: 0.01 * banner.windowHeight
                            // The current card stands over the carousel's dots: a title long
                            // enough to run under them ends (with its ellipsis) before them.
                            readonly property real roomBeforeDots: (parent.width - dots.width) / 2 - 8 - anchors.leftMargin
                            readonly property bool meetsDots: slot.PathView.isCurrentItem === true && roomBeforeDots > 0
                                                              && implicitWidth > roomBeforeDots
                            anchors.rightMargin: meetsDots ? parent.width - anchors.leftMargin - roomBeforeDots
                                                           : 0.01 * banner.windowHeight
                            anchors.bottomMargin: 0.01 * banner.windowHeight
                            text: slot.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.weight: 700
                            font.pixelSize: Math.max(1, Math.round(0.018 * banner.windowHeight))
                            color: "white"
                        }
                        CornerMask {
                            objectName: "bannerCornerMask"
                            visible: albumCard.standIn
                            radius_: 20
                        }
                    }
                }

                TapHandler {
                    onTapped: controller.openCard(slot.index)
                }
            }
        }
    }

    // One dot per card; the current card's dot in the primary colour.
    Row {
        id: dots
        objectName: "bannerDots"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        spacing: 6
        Repeater {
            model: controller.slides.count
            delegate: Rectangle {
                required property int index
                width: 8
                height: 8
                radius: 4
                color: index === controller.currentIndex ? ThemeProvider.primary : Qt.rgba(0.85, 0.85, 0.85, 0.5)
            }
        }
    }
}
