import QtQuick
import QtQuick.Shapes
import Corvala

// A line of text filled with a left-to-right gradient (primary to tertiary by
// default). Drawn as a shape, so it shows with every scene graph backend.
Item {
    id: root

    property string text
    property font font: Theme.font("headlineSmall")
    property color from: Theme.colors.primary
    property color to: Theme.colors.tertiary

    implicitWidth: metrics.advanceWidth(text)
    implicitHeight: metrics.height

    FontMetrics {
        id: metrics
        font: root.font
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: root.width; y2: 0
                GradientStop { position: 0; color: root.from }
                GradientStop { position: 1; color: root.to }
            }
            // PathText places the top of the capitals at y; putting them an
            // ascent less a cap height down sets the baseline where Text has it.
            PathText {
                x: 0
                y: metrics.ascent - metrics.tightBoundingRect("H").height
                font: root.font
                text: root.text
            }
        }
    }
}
