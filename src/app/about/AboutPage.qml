import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// About the application: the about text and the installed version.
RoutePage {
    objectName: "aboutPage"
    header: CentredAppBar { title: "关于" }

    AssetTextReader {
        id: about
        path: "assets/md/about.md"
    }

    Label {
        textFormat: Text.PlainText
        anchors.centerIn: parent
        visible: !about.loaded
        text: "加载中..."
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 10
        visible: about.loaded
        spacing: 0
        MarkdownBox {
            markdown: about.text
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Label {
            objectName: "versionLine"
            textFormat: Text.PlainText
            text: "版本号: " + Upgrade.appVersion
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
        }
        Item { Layout.preferredHeight: 10 }
    }
}
