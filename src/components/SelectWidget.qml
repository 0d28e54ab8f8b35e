import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// A drop-down selector: the chosen option's label and an arrow; a menu of the options.
Item {
    id: select
    property alias items: state.items
    property string value
    property string hint: "点击选择"
    property real fontSize: 16
    signal changed(string value)

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    SelectWidgetState {
        id: state
        selectedValue: select.value
    }

    ToolButton {
        id: button
        objectName: "selectButton"
        text: state.title
        font.pixelSize: select.fontSize
        icon.source: state.open ? "qrc:/Fotarium/assets/icons/expand_less.svg"
                                : "qrc:/Fotarium/assets/icons/expand_more.svg"
        icon.color: ThemeProvider.onSurface
        LayoutMirroring.enabled: true
        ToolTip.visible: hovered && !state.open
        ToolTip.text: select.hint
        onPressed: {
            state.toggle()
            if (state.open)
                menu.popup(button, 25, 30)
        }
    }

    Menu {
        id: menu
        objectName: "selectMenu"
        property bool chosen: false
        onAboutToShow: chosen = false
        onClosed: if (!chosen) state.dismiss()
        Repeater {
            model: state.items
            delegate: MenuItem {
                required property var modelData
                height: 48
                text: modelData.label
                font.pixelSize: select.fontSize
                palette.windowText: modelData.value === state.selectedValue ? ThemeProvider.primary : ThemeProvider.onSurface
                contentItem: Label {
                    text: modelData.label
                    font.pixelSize: select.fontSize
                    color: modelData.value === state.selectedValue ? ThemeProvider.primary : ThemeProvider.onSurface
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: 12
                }
                onTriggered: {
                    menu.chosen = true
                    select.changed(modelData.value)
                    state.choose(modelData.value)
                }
            }
        }
    }
}
