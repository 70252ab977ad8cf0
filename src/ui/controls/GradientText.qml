// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Corvala

// A line of text filled with a left-to-right gradient (primary to tertiary by
// default). Drawn as a shape, so it shows with every scene graph backend.
// Given less width than it asks for, it ends with an ellipsis when `elide`
// says so.
Item {
    id: root

    property string text
    property font font: Theme.font("headlineSmall")
    property color from: Theme.colors.primary
    property color to: Theme.colors.tertiary
    property int elide: Text.ElideNone
    // What is drawn: the text, or its elided form when the width is short.
    readonly property string shownText: elide === Text.ElideNone
                                        ? text : metrics.elidedText(text, elide, Math.max(0, width - slack) + 0.5)

    // Room for heavy glyphs that reach past their advance.
    readonly property int slack: 2

    implicitWidth: Math.ceil(metrics.advanceWidth(text)) + slack
    implicitHeight: Math.ceil(metrics.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics {
        id: metrics
        font: root.font
    }

    Shape {
        id: shape
        width: Math.ceil(metrics.advanceWidth(root.shownText)) + root.slack
        height: root.height
        // The default renderer fills a shape without smoothing its edges:
        // the glyphs would show stair steps. A multisampled layer smooths them.
        layer.enabled: true
        layer.samples: 4
        layer.smooth: true

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: shape.width; y2: 0
                GradientStop { position: 0; color: root.from }
                GradientStop { position: 1; color: root.to }
            }
            // PathText places the top of the capitals at y; putting them an
            // ascent less a cap height down sets the baseline where Text has it.
            PathText {
                x: 0
                y: metrics.ascent - metrics.tightBoundingRect("H").height
                font: root.font
                text: root.shownText
            }
        }
    }
}
