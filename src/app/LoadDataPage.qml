import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The start-up loading screen: what the application is doing, then the image-server choice.
RoutePage {
    id: page
    objectName: "loadDataPage"

    readonly property real h: height
    readonly property real w: width

    LoadDataPageController {
        id: controller
    }

    Timer {
        interval: 10
        running: true
        onTriggered: controller.loadDataAsync()
    }

    Component.onCompleted: console.log("LoadDataPage-build")

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: page.w * 0.05
        anchors.rightMargin: page.w * 0.05
        anchors.topMargin: page.h * 0.06
        anchors.bottomMargin: page.h * 0.01
        spacing: page.h * 0.01

        // The name and the chip side by side; in a narrow window the chip moves under the name
        // instead of pushing the whole screen past the window's edge.
        Flow {
            Layout.fillWidth: true
            spacing: page.h * 0.015
            Label {
                id: productName
                text: "Fotarium"
                font.bold: true
                font.pixelSize: page.h * 0.05
            }
            // Centred on the name's line.
            Item {
                width: chip.width
                height: Math.max(productName.height, chip.height)
                Rectangle {
                    id: chip
                    objectName: "siteChip"
                    color: ThemeProvider.primary
                    radius: height / 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipRow.implicitWidth + 24
                    height: chipRow.implicitHeight + 12
                    RowLayout {
                        id: chipRow
                        anchors.centerIn: parent
                        Label {
                            text: controller.siteAddress
                            textFormat: Text.PlainText
                            // Green, in a shade that reads on the chip.
                            color: ThemeProvider.readableOver("#2E7D32", ThemeProvider.primary)
                            font.bold: true
                            font.pixelSize: page.h * 0.02
                        }
                        IconImage {
                            source: "qrc:/Fotarium/assets/icons/touch.svg"
                            color: ThemeProvider.onPrimary
                            sourceSize: Qt.size(page.h * 0.022, page.h * 0.022)
                        }
                    }
                    Accessible.role: Accessible.Link
                    Accessible.name: controller.siteAddress
                    Accessible.onPressAction: controller.openSite()
                    TapHandler {
                        onTapped: controller.openSite()
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }

        Label {
            text: "一个专门收录各类美女套图的网站，做全面专业的美女套图福利社!"
            font.pixelSize: page.h * 0.02
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        GradientText {
            objectName: "statusLine"
            text: controller.statusText
            // Painted on a canvas: screen readers get the text through its accessible name.
            Accessible.role: Accessible.StaticText
            Accessible.name: controller.statusText
            pixelSize: page.h * 0.02
            Layout.fillWidth: true
            Layout.preferredHeight: page.h * 0.035
        }

        Label {
            objectName: "errorLine"
            visible: controller.errorText.length > 0
            text: controller.errorText
            textFormat: Text.PlainText
            color: ThemeProvider.error
            font.pixelSize: page.h * 0.02
            wrapMode: Text.Wrap
            maximumLineCount: 8
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        ListView {
            id: serverList
            objectName: "imageServerList"
            visible: controller.showServerList && ServerInfo.imageServers.length > 0
            model: controller.showServerList ? ServerInfo.imageServers : []
            clip: true
            spacing: page.h * 0.01
            Layout.fillWidth: true
            Layout.fillHeight: true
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
                enabled: modelData.enable === true
                onClicked: controller.chooseImageServer(index)
                background: Rectangle {
                    radius: 8
                    color: card.down ? Qt.darker(ThemeProvider.surface, 1.2) : ThemeProvider.surface
                    opacity: card.enabled ? 1 : 0.5
                    border.color: card.hovered ? ThemeProvider.primary : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 16
                    IconImage {
                        source: "qrc:/Fotarium/assets/icons/image.svg"
                        color: card.enabled ? ThemeProvider.primary : "grey"
                        sourceSize: Qt.size(32, 32)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Label {
                            text: String(card.modelData.name)
                            textFormat: Text.PlainText
                            font.bold: true
                            font.pixelSize: 18
                        }
                        RowLayout {
                            IconImage {
                                source: "qrc:/Fotarium/assets/icons/line.svg"
                                color: ThemeProvider.onSurface
                                sourceSize: Qt.size(16, 16)
                            }
                            Label {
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
                        sourceSize: Qt.size(24, 24)
                    }
                }
            }
        }

        // The server named no image server: nothing to choose, so say so and offer to ask again.
        ColumnLayout {
            objectName: "noImageServer"
            visible: controller.noImageServer
            spacing: page.h * 0.01
            Layout.alignment: Qt.AlignHCenter
            Label {
                objectName: "noImageServerText"
                text: "没有可用的图片服务器, 请稍后重试"
                font.pixelSize: page.h * 0.02
                Layout.alignment: Qt.AlignHCenter
            }
            Button {
                objectName: "retryImageServersButton"
                text: "重试"
                enabled: !controller.running
                Layout.alignment: Qt.AlignHCenter
                onClicked: controller.retryImageServers()
            }
        }

        Item {
            visible: !serverList.visible
            Layout.fillHeight: true
        }
    }

    CentredPanel {
        objectName: "noticePanel"
        open: controller.noticeOpen
        onCloseRequested: controller.noticeOpen = false
        Column {
            spacing: 10
            width: Math.min(page.w * 0.6, 720)
            Label {
                text: "通知"
                font.bold: true
                font.pixelSize: 20
                color: "white"
            }
            Label {
                objectName: "noticeText"
                width: parent.width
                text: ServerInfo.notice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
            }
        }
    }

    // Made from its file only once an update is announced, so the dialog's controls are not
    // loaded before the first frame.
    Loader {
        id: updateDialog
        active: Upgrade.updateDialogOpen
        source: "upgrade/UpdateDialog.qml"
    }
    Binding {
        target: updateDialog.item
        when: updateDialog.item !== null
        property: "shown"
        // Hidden while another screen (the download page) is on top, shown again on return.
        value: Upgrade.updateDialogOpen && page.StackView.status === StackView.Active
    }
}
