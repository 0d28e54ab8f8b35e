import QtQuick
import QtQuick.Layouts
import Fotarium

// The start-up loading screen: what the application is doing, then the image-server choice.
// It is the window's first frame, so it is made of plain Qt Quick items (no controls, whose
// modules would be loaded before that frame); what it shows later, and the touch icon, come
// from their own files.
Item {
    id: page
    objectName: "loadDataPage"

    // As every screen reached by a route (RoutePage).
    property string routeName
    property var arguments: ({})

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

    // Closes what the screen holds open over the window once it is no longer shown (the
    // navigator lets the screen the window made go; it is destroyed a moment later).
    function leave() {
        controller.noticeOpen = false
    }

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
            Text {
                id: productName
                objectName: "productName"
                textFormat: Text.PlainText
                color: ThemeProvider.onSurface
                text: "Fotarium"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font.bold: true
                font.pixelSize: Math.round(page.h * 0.05)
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
                        Text {
                            text: controller.siteAddress
                            textFormat: Text.PlainText
                            // Green, in a shade that reads on the chip.
                            color: ThemeProvider.readableOver("#2E7D32", ThemeProvider.primary)
                            font.bold: true
                            font.pixelSize: Math.round(page.h * 0.02)
                        }
                        Loader {
                            asynchronous: true
                            Layout.preferredWidth: page.h * 0.022
                            Layout.preferredHeight: page.h * 0.022
                            Component.onCompleted: setSource("loading/TouchIcon.qml",
                                                             { side: Qt.binding(() => page.h * 0.022) })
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

        Text {
            objectName: "sloganLine"
            textFormat: Text.PlainText
            text: "一个专门收录各类美女套图的网站，做全面专业的美女套图福利社!"
            // Plain items get no accessible node of their own: give them one.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            color: ThemeProvider.onSurface
            font.pixelSize: Math.round(page.h * 0.02)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        GradientText {
            objectName: "statusLine"
            text: controller.statusText
            // Painted on a canvas: screen readers get the text through its accessible name.
            Accessible.role: Accessible.StaticText
            Accessible.name: controller.statusText
            pixelSize: Math.round(page.h * 0.02)
            Layout.fillWidth: true
            // Wraps in a narrow window (the update notice with the site's address is long).
            Layout.preferredHeight: Math.max(page.h * 0.035, implicitHeight)
        }

        Text {
            objectName: "errorLine"
            visible: controller.errorText.length > 0
            text: controller.errorText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            textFormat: Text.PlainText
            color: ThemeProvider.error
            font.pixelSize: Math.round(page.h * 0.02)
            wrapMode: Text.Wrap
            maximumLineCount: 8
            elide: Text.ElideRight
            Layout.fillWidth: true
        }

        // The cards, the notice and the "no image server" form are made from their own files
        // when first shown: their controls are not loaded before the screen's first frame.
        Loader {
            id: serverList
            objectName: "imageServerList"
            visible: controller.showServerList && ServerInfo.imageServers.length > 0
            active: visible
            Layout.fillWidth: true
            Layout.fillHeight: true
            Component.onCompleted: setSource("loading/ImageServerList.qml",
                                             { controller: controller, spacing: Qt.binding(() => page.h * 0.01),
                                               windowHeight: Qt.binding(() => page.h) })
        }

        // The server named no image server: nothing to choose, so say so and offer to ask again.
        Loader {
            objectName: "noImageServer"
            visible: controller.noImageServer
            active: visible
            Layout.alignment: Qt.AlignHCenter
            Component.onCompleted: setSource("loading/NoImageServerForm.qml",
                                             { controller: controller, textSize: Qt.binding(() => page.h * 0.02) })
        }

        Item {
            visible: !serverList.visible
            Layout.fillHeight: true
        }
    }

    // Made when a notice first opens and kept, so that closing it plays the panel's fade.
    Loader {
        id: noticePanel
        active: false
        Component.onCompleted: setSource("loading/NoticePanel.qml", { controller: controller })
    }
    Connections {
        target: controller
        function onNoticeOpenChanged() {
            noticePanel.active = true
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
        value: Upgrade.updateDialogOpen && RouteManager.currentRoute === page.routeName
    }
}
