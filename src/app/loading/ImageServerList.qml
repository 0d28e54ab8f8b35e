import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The image servers to choose from on the loading screen, one card each; a disabled server's
// card is shown dimmed and cannot be chosen.
ListView {
    id: list
    required property LoadDataPageController controller
    // Sizes on this screen are shares of the window height.
    property real windowHeight: 960

    model: controller.showServerList ? ServerInfo.imageServers : []
    clip: true
    delegate: ItemDelegate {
        id: card
        required property var modelData
        required property int index
        objectName: "imageServer_" + index
        // Not drawn (the content item shows it) but read by screen readers.
        text: String(modelData.name)
        Accessible.name: text
        Accessible.description: String(modelData.tip)
        width: ListView.view.width
        // A server out of service looks disabled (no hover, no press) but still answers a
        // click, with the reason it is out of service.
        readonly property bool usable: modelData.enable === true
        hoverEnabled: usable
        onClicked: list.controller.chooseImageServer(index)
        background: Rectangle {
            radius: 8
            color: card.down && card.usable ? Qt.darker(ThemeProvider.surface, 1.2) : ThemeProvider.surface
            opacity: card.usable ? 1 : 0.5
            border.color: card.hovered && card.usable ? ThemeProvider.primary : "transparent"
        }
        contentItem: RowLayout {
            spacing: list.windowHeight * 0.016
            IconImage {
                source: "qrc:/Fotarium/assets/icons/image.svg"
                color: card.usable ? ThemeProvider.primary : "grey"
                sourceSize: Qt.size(Math.round(list.windowHeight * 0.033), Math.round(list.windowHeight * 0.033))
            }
            ColumnLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "imageServerName"
                    text: String(card.modelData.name)
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: Math.max(1, Math.round(list.windowHeight * 0.02))
                }
                RowLayout {
                    IconImage {
                        source: "qrc:/Fotarium/assets/icons/line.svg"
                        color: ThemeProvider.onSurface
                        sourceSize: Qt.size(Math.round(list.windowHeight * 0.017), Math.round(list.windowHeight * 0.017))
                    }
                    Label {
                        objectName: "imageServerTip"
                        font.pixelSize: Math.max(1, Math.round(list.windowHeight * 0.016))
                        text: String(card.modelData.tip)
                        textFormat: Text.PlainText
                        opacity: 0.8
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                    }
                }
            }
            IconImage {
                source: "qrc:/Fotarium/assets/icons/chevron_right.svg"
                color: ThemeProvider.onSurface
                sourceSize: Qt.size(Math.round(list.windowHeight * 0.025), Math.round(list.windowHeight * 0.025))
            }
        }
    }
}
