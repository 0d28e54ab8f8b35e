import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Fotarium

// A circular progress indicator: the arc shows `value` (0..1), or it spins while the amount
// is not known.
Item {
    id: ring

    property real value: 0
    property bool indeterminate: true
    property real strokeWidth: 4
    property color color: ThemeProvider.primary

    implicitWidth: 40
    implicitHeight: 40

    BusyIndicator {
        anchors.fill: parent
        visible: ring.indeterminate && ring.visible
        running: visible
    }

    Shape {
        anchors.fill: parent
        visible: !ring.indeterminate
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.rgba(ring.color.r, ring.color.g, ring.color.b, 0.25)
            strokeWidth: ring.strokeWidth
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (Math.min(ring.width, ring.height) - ring.strokeWidth) / 2
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: ring.color
            strokeWidth: ring.strokeWidth
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (Math.min(ring.width, ring.height) - ring.strokeWidth) / 2
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 360 * Math.max(0, Math.min(1, ring.value))
            }
        }
    }
}
