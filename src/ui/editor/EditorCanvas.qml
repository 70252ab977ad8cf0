// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The canvas (MapCanvas) seen through the pan-and-zoom view: the grid, the
// links, and a node view per node in the map's order.
PanZoomView {
    id: panZoom

    // Its nodes, also those moved beyond the canvas, stay within reach.
    required editor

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
        width: MapCanvas.size
        height: MapCanvas.size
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
            viewRect: visibleNodes.viewRect
        }
        CanvasBoxes {
            objectName: "overviewBoxes"
            anchors.fill: parent
            editor: panZoom.editor
            active: visibleNodes.overview
            zoom: panZoom.zoom
            topColor: Theme.dark ? "#1A1C28" : "#FFFFFF"
            bottomColor: Theme.dark ? "#14141C" : "#F3F4F8"
            borderColor: Theme.colors.outline
            selectedColor: Theme.colors.primary
            sourceColor: Theme.colors.tertiary
        }
        Repeater {
            id: nodeViews
            objectName: "nodeViews"
            model: VisibleNodesModel {
                id: visibleNodes
                nodes: panZoom.editor.nodes
                keepId: panZoom.editor.selectedId
                // What the view shows, in canvas units.
                viewRect: Qt.rect(-panZoom.offset.x / panZoom.zoom, -panZoom.offset.y / panZoom.zoom,
                                  panZoom.width / panZoom.zoom, panZoom.height / panZoom.zoom)
            }
            NodeView {
                editor: panZoom.editor
                viewport: panZoom
            }
        }
    }

    // The node view of `id`, when it has one.
    function nodeView(id) {
        const repeater = nodeViews
        for (let i = 0; i < repeater.count; ++i) {
            const v = repeater.itemAt(i)
            if (v && v.nodeId === id)
                return v
        }
        return null
    }
}
