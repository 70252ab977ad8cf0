import QtQuick
import Corvala

// The 6000-unit canvas seen through the pan-and-zoom view: the grid, the
// links, and a node view per node in the map's order.
PanZoomView {
    id: panZoom

    required property EditorController editor

    onTapped: editor.tapCanvas()

    PinchHandler {
        target: null
        property real _last: 1
        onActiveChanged: _last = 1
        onActiveScaleChanged: {
            panZoom.zoomAbout(centroid.position, activeScale / _last)
            _last = activeScale
        }
    }

    Item {
        id: canvas
        objectName: "canvas"
        width: 6000
        height: 6000
        x: panZoom.offset.x
        y: panZoom.offset.y
        scale: panZoom.zoom
        transformOrigin: Item.TopLeft

        CanvasGrid {
            anchors.fill: parent
            zoom: panZoom.zoom
            minorColor: Qt.alpha(Theme.colors.onSurface, Theme.dark ? 0.045 : 0.035)
            majorColor: Qt.alpha(Theme.colors.onSurface, Theme.dark ? 0.085 : 0.06)
        }
        CanvasLinks {
            objectName: "links"
            anchors.fill: parent
            editor: panZoom.editor
            zoom: panZoom.zoom
            lineColor: Qt.alpha(Theme.colors.primary, 0.85)
            glowColor: Qt.alpha(Theme.colors.primary, 0.35)
        }
        Repeater {
            objectName: "nodeViews"
            model: panZoom.editor.nodes
            NodeView {
                editor: panZoom.editor
                viewport: panZoom
            }
        }
    }
}
