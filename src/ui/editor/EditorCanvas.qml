// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The canvas (MapCanvas) seen through the pan-and-zoom view: the grid, the
// links, every node drawn by the canvas, and a node view for the selected one.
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
            objectName: "grid"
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
        // Every node but the selected one, drawn in a few batches; they
        // take taps, drags and hovering as a node view does.
        CanvasNodes {
            objectName: "canvasNodes"
            anchors.fill: parent
            editor: panZoom.editor
            zoom: panZoom.zoom
            viewRect: visibleNodes.viewRect
            liveId: panZoom.editor.selectedId
            topColor: Theme.dark ? "#1A1C28" : "#FFFFFF"
            bottomColor: Theme.dark ? "#14141C" : "#F3F4F8"
            borderColor: Theme.colors.outline
            sourceColor: Theme.colors.tertiary
            textColor: Theme.colors.onSurface
            shadowColor: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.07)
            // A tap on a node's text: the node is selected now, and its view edits.
            onEditRequested: (id, point) => {
                for (let i = 0; i < nodeViews.count; ++i) {
                    const v = nodeViews.itemAt(i)
                    if (v && v.nodeId === id) {
                        v.edit(point)
                        return
                    }
                }
            }
        }
        // A live view, which can edit, for the selected node only.
        Repeater {
            id: nodeViews
            objectName: "nodeViews"
            model: VisibleNodesModel {
                id: visibleNodes
                nodes: panZoom.editor.nodes
                keepId: panZoom.editor.selectedId
                limit: 0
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
