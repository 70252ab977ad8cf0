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
        // The nodes up to and including the selected one, whole and in the
        // map's order, in a few batches; they take taps, drags and hovering
        // as a node view does.
        CanvasNodes {
            id: below
            objectName: "canvasNodes"
            anchors.fill: parent
            editor: panZoom.editor
            zoom: panZoom.zoom
            viewRect: visibleNodes.viewRect
            part: CanvasNodes.UpToSplit
            splitId: panZoom.editor.selectedId
            partner: above
            editingId: panZoom.editingId
            dark: Theme.dark
            borderColor: Theme.colors.outline
            selectedColor: Theme.colors.primary
            sourceColor: Theme.colors.tertiary
            textColor: Theme.colors.onSurface
            onEditRequested: (id, point) => panZoom._edit(id, point)
        }
        // The selected node's own view, at its place in the order: its
        // handles, and its text field while it is edited.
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
        // The nodes after the selected one, above its view.
        CanvasNodes {
            id: above
            objectName: "canvasNodesAbove"
            anchors.fill: parent
            editor: panZoom.editor
            zoom: panZoom.zoom
            viewRect: visibleNodes.viewRect
            part: CanvasNodes.AfterSplit
            splitId: panZoom.editor.selectedId
            partner: below
            editingId: panZoom.editingId
            dark: Theme.dark
            borderColor: Theme.colors.outline
            selectedColor: Theme.colors.primary
            sourceColor: Theme.colors.tertiary
            textColor: Theme.colors.onSurface
            onEditRequested: (id, point) => panZoom._edit(id, point)
        }
    }

    // The node whose text field is open: the canvas leaves its text to the field.
    readonly property string editingId: {
        for (let i = 0; i < nodeViews.count; ++i) {
            const v = nodeViews.itemAt(i)
            if (v && v.editing)
                return v.nodeId
        }
        return ""
    }

    // A tap on a node's text: the node is selected now, and its view edits.
    function _edit(id, point) {
        const v = nodeView(id)
        if (v)
            v.edit(point)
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
