import QtQuick
import QtQuick.Controls
import Fotarium

// Browsing history: the albums opened on this computer, most recent first.
RoutePage {
    id: page
    objectName: "historyMainPage"
    header: CentredAppBar { title: "浏览历史" }

    HistoryImagePage {
        anchors.fill: parent
        anchors.topMargin: page.height * 0.01
    }
}
