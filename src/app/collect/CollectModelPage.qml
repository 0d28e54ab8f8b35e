import QtQuick
import QtQuick.Controls
import Fotarium

// Tab "模特": the favourite models, drawn from the mirror (loaded when it is empty).
Item {
    id: root
    objectName: "collectModelPage"
    property CollectPageController controller
    function drawn() { if (visible && controller) controller.drawModels() }
    Component.onCompleted: drawn()
    onVisibleChanged: drawn()

    ModelItemPage {
        anchors.fill: parent
        visible: !root.controller || !root.controller.modelsLoading
        models: UserManager.user.collectModelList
        showCount: false
        margin: 8
    }
    BusyIndicator {
        anchors.centerIn: parent
        running: root.controller && root.controller.modelsLoading
        visible: running
    }
}
