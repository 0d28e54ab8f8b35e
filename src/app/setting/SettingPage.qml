import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// The settings: brightness, colour scheme and three viewer behaviours.
RoutePage {
    id: page
    objectName: "settingPage"
    header: CentredAppBar { title: "设置" }

    SettingPageController {
        id: controller
    }

    Column {
        anchors.fill: parent
        Repeater {
            // The rows are made once and keep their selectors across redraws.
            model: controller.rows
            delegate: Item {
                id: settingRow
                required property var modelData
                required property int index
                width: page.width
                height: rowContent.implicitHeight + page.height * 0.02
                RowLayout {
                    id: rowContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: page.width * 0.1
                    anchors.rightMargin: page.width * 0.1
                    Label {
                        textFormat: Text.PlainText
                        text: settingRow.modelData.label
                        font.pixelSize: Math.round(page.height * 0.02)
                        font.weight: Font.DemiBold
                        Layout.fillWidth: true
                    }
                    SelectWidget {
                        objectName: "select_" + settingRow.modelData.key
                        items: settingRow.modelData.options
                        value: settingRow.modelData.value
                        fontSize: page.height * 0.02
                        onChanged: (value) => controller.choose(settingRow.index, value)
                    }
                }
            }
        }
    }
}
