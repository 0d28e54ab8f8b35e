#pragma once
// The reference start-up probe's grid: 10,000 plain coloured cells with their number, as one
// QML object text that the probes put in their window.
inline constexpr char kReferenceGridQml[] = R"(
    GridView {
        anchors.fill: parent
        cellWidth: 180; cellHeight: 270
        model: 10000
        delegate: Rectangle {
            required property int index
            width: 170; height: 260
            color: Qt.hsla((index % 36) / 36, 0.5, 0.6, 1)
            Text { anchors.centerIn: parent; text: parent.index }
        }
    }
)";
