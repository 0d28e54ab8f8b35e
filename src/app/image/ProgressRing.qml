import QtQuick
import QtQuick.Shapes
import Fotarium

// A circular progress indicator: the arc shows `value` (0..1), or a three-quarter arc spins
// while the amount is not known.
//
// Kept to one Shape with two paths: grids show dozens of these at once while covers arrive,
// and a per-frame repainted control (Material's BusyIndicator paints a fresh image every frame)
// made those frames several times dearer than the covers themselves.
Item {
    id: ring

    property real value: 0
    property bool indeterminate: true
    property real strokeWidth: 4
    property color color: ThemeProvider.primary

    implicitWidth: 40
    implicitHeight: 40

    readonly property real arcRadius: Math.max(0, (Math.min(width, height) - strokeWidth) / 2)
    readonly property bool spinning: indeterminate && visible && width > 0

    Shape {
        id: arcs
        objectName: "progressArcs"
        anchors.fill: parent
        // Turned only while spinning; a determinate arc starts at the top.
        rotation: 0

        ShapePath {
            fillColor: "transparent"
            strokeColor: ring.indeterminate ? "transparent"
                                            : Qt.rgba(ring.color.r, ring.color.g, ring.color.b, 0.25)
            strokeWidth: ring.strokeWidth
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.arcRadius
                radiusY: ring.arcRadius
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
                radiusX: ring.arcRadius
                radiusY: ring.arcRadius
                startAngle: -90
                sweepAngle: ring.indeterminate ? 270 : 360 * Math.max(0, Math.min(1, ring.value))
            }
        }

        RotationAnimator on rotation {
            running: ring.spinning
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            onRunningChanged: if (!running) arcs.rotation = 0
        }
    }
}
