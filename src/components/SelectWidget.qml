import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Fotarium

// A drop-down selector: the chosen option's label and an arrow; a menu of the options.
Item {
    id: select
    property alias items: selection.items
    property string value
    property string hint: "点击选择"
    property real fontSize: 16
    signal changed(string value)

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    // Not "state": inside the button and the menu entries that name is their own property.
    SelectWidgetState {
        id: selection
        selectedValue: select.value
    }

    ToolButton {
        id: button
        objectName: "selectButton"
        text: selection.title
        Accessible.name: text
        font.pixelSize: Math.round(select.fontSize)
        // Material would capitalise the label; the options are named in mixed case ("mandyRed").
        font.capitalization: Font.MixedCase
        icon.source: selection.open ? "qrc:/Fotarium/assets/icons/expand_less.svg"
                                : "qrc:/Fotarium/assets/icons/expand_more.svg"
        icon.color: ThemeProvider.onSurface
        LayoutMirroring.enabled: true
        ToolTip.visible: hovered && !selection.open
        ToolTip.text: select.hint
        onPressed: {
            selection.toggle()
            if (selection.open)
                menu.popup(button, 25, 30)
        }
    }

    Menu {
        id: menu
        objectName: "selectMenu"
        property bool chosen: false
        onAboutToShow: chosen = false
        onClosed: if (!chosen) selection.dismiss()
        Repeater {
            model: selection.items
            delegate: MenuItem {
                required property var modelData
                required property int index
                objectName: "selectOption_" + index
                height: 48
                text: modelData.label
                Accessible.name: text
                font.pixelSize: Math.round(select.fontSize)
                font.capitalization: Font.MixedCase
                palette.windowText: modelData.value === selection.selectedValue ? ThemeProvider.primary : ThemeProvider.onSurface
                contentItem: Label {
                    textFormat: Text.PlainText
                    text: modelData.label
                    font.pixelSize: Math.round(select.fontSize)
                    font.capitalization: Font.MixedCase
                    color: modelData.value === selection.selectedValue ? ThemeProvider.primary : ThemeProvider.onSurface
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: 12
                }
                onTriggered: {
                    menu.chosen = true
                    select.changed(modelData.value)
                    selection.choose(modelData.value)
                }
            }
        }
    }
}
