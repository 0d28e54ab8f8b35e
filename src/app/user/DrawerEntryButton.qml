import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Fotarium

// One entry of a drawer: a circular icon and a text.
ItemDelegate {
    id: entry
    property string iconName
    implicitHeight: 56
    Accessible.name: text

    contentItem: RowLayout {
        spacing: 16
        Rectangle {
            Layout.preferredWidth: 36
            Layout.preferredHeight: 36
            radius: 18
            color: ThemeProvider.primary
            IconImage {
                anchors.centerIn: parent
                source: "qrc:/Fotarium/assets/icons/" + entry.iconName + ".svg"
                sourceSize: Qt.size(20, 20)
                color: ThemeProvider.onPrimary
            }
        }
        Label {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: entry.text
            font.pixelSize: 16
            elide: Text.ElideRight
        }
    }
}
