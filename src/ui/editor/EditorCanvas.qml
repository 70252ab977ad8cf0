// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The canvas (MapCanvas) seen through the pan-and-zoom view: the grid, the
// links, every node drawn by the canvas, and a node view for the selected one.
PanZoomView {
    id: panZoom

    // Its nodes, also those moved beyond the canvas, stay within reach.
    required editor

    // A click a few pixels either side of a link's curve takes the link.
    readonly property real linkReach: 6 / zoom
    onTappedAt: p => {
        const link = editor.linking ? -1 : editor.linkAt(p, linkReach)
        if (link >= 0)
            editor.selectLink(link)
        else
            editor.tapCanvas()
    }
    onDoubleTappedAt: p => {
        const link = editor.linking ? -1 : editor.linkAt(p, linkReach)
        if (link >= 0) {
            editor.selectLink(link)
            editLinkLabel()
        }
    }

    // The selected link's label, typed where it is drawn.
    function editLinkLabel() {
        if (editor.selectedLink < 0)
            return
        labelEditor.open(editor.selectedLink)
    }
    onBandSelected: rect => editor.selectInRect(rect)

    // A stop of the Tab walk, in which Tab and Shift+Tab go from node to
    // node in the map's order; past the last (or first) the keys go on to
    // the controls around the canvas.
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Kartans noder")
    Accessible.description: !editor.linking ? ""
        : editor.linkTarget.length === 0
          ? qsTr("Länka från %1: välj en nod med Tab eller piltangenterna, Esc avbryter.").arg(_nodeName(editor.linkFrom))
          : qsTr("Länka från %1 till %2: Enter länkar, Esc avbryter.").arg(_nodeName(editor.linkFrom))
                                                                 .arg(_nodeName(editor.linkTarget))
    Accessible.focusable: true
    Keys.onPressed: event => {
        if ((event.modifiers & (Qt.ControlModifier | Qt.AltModifier)) !== 0)
            return
        if (editor.linking) {
            event.accepted = _linkKey(event.key, (event.modifiers & Qt.ShiftModifier) !== 0)
            return
        }
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
            return
        const forward = event.key === Qt.Key_Tab && (event.modifiers & Qt.ShiftModifier) === 0
        if (editor.selectNextNode(forward)) {
            event.accepted = true
            showMapRect(editor.boundsOf(false), 48, true)
        }
    }

    // While a link is drawn, Tab and the arrows choose its target and Enter
    // makes it; the keys do nothing else then (the arrows move no node).
    function _linkKey(key, shift) {
        let chosen = false
        switch (key) {
        case Qt.Key_Tab:
        case Qt.Key_Backtab: chosen = editor.chooseLinkTarget(key === Qt.Key_Tab && !shift); break
        case Qt.Key_Left: chosen = editor.chooseLinkTargetToward(EditorController.Left); break
        case Qt.Key_Right: chosen = editor.chooseLinkTargetToward(EditorController.Right); break
        case Qt.Key_Up: chosen = editor.chooseLinkTargetToward(EditorController.Up); break
        case Qt.Key_Down: chosen = editor.chooseLinkTargetToward(EditorController.Down); break
        case Qt.Key_Return:
        case Qt.Key_Enter: editor.linkToTarget(); return true
        default: return false
        }
        // Both ends of the link in view.
        if (chosen)
            showMapRect(editor.boundsOfNodes([editor.linkFrom, editor.linkTarget]), 48, true)
        return true
    }
    function _nodeName(id) {
        const text = editor.nodeText(id).trim()
        //: What a screen reader says for a node without text.
        return text.length > 0 ? "\"" + text.slice(0, 200) + "\"" : qsTr("Tom nod")
    }

    // Where the pointer is over the canvas, in map units; null when it is not.
    property var pointerAt: null
    HoverHandler {
        id: pointer
        onPointChanged: panZoom.pointerAt = hovered ? panZoom._mapPoint(point.position) : null
        onHoveredChanged: if (!hovered) panZoom.pointerAt = null
    }
    function _mapPoint(p) {
        const c = toCanvas(p)
        return Qt.point(c.x - MapCanvas.centre, c.y - MapCanvas.centre)
    }
    // The middle of the view, in map units.
    function viewCentre() { return _mapPoint(Qt.point(width / 2, height / 2)) }

    PinchHandler {
        target: null
        property real _last: 1
        onActiveChanged: _last = 1
        onActiveScaleChanged: {
            panZoom.zoomAbout(centroid.position, activeScale / _last)
            _last = activeScale
        }
    }

    // While the view pans or zooms, the canvas is shown from a picture of it
    // taken at the gesture's start, a little larger than the view, moved and
    // scaled with the view: each frame is then one picture, not the whole
    // map. A view that leaves the picture, or a zoom past twice or half its
    // own, takes a new one; one taken while zooming out reaches further at a
    // lower resolution, so that zooming out far takes few. 150 ms after the
    // last step the canvas is drawn live again.
    property bool moving: false
    // A node dragged by the pointer is drawn live over a picture of the rest
    // (its links too); where it passes other nodes it lies over them until
    // it is let go, and then the canvas is drawn live again.
    readonly property string draggedId: below.draggedId !== "" ? below.draggedId : above.draggedId
    property string dragPictured: ""
    onDraggedIdChanged: {
        // Several selected nodes move together: all are drawn live.
        const together = editor.selectionCount > 1 && editor.selectedIds.indexOf(draggedId) >= 0
        if (draggedId !== "" && !together && _canPicture) {
            dragPictured = draggedId
            _capture()
        } else {
            dragPictured = ""
        }
    }
    // The software renderer's pictures of items leave out what the canvas
    // paints itself: there the canvas is drawn live throughout.
    readonly property bool _canPicture: GraphicsInfo.api !== GraphicsInfo.Software
    readonly property bool pictured: _canPicture && (moving || dragPictured !== "")
    // The picture's area in canvas units, and the zoom it was taken at.
    property rect cacheRect: Qt.rect(0, 0, 0, 0)
    property real cacheZoom: 1
    // What the view shows now, in canvas units.
    readonly property rect shownRect: Qt.rect(-offset.x / zoom, -offset.y / zoom, width / zoom, height / zoom)
    // What the canvas's items build for: the picture's area while moving.
    readonly property rect buildRect: pictured ? cacheRect : shownRect
    readonly property real buildZoom: pictured ? cacheZoom : zoom

    // Labels that were still being drawn when the picture was taken: taken again once they are.
    // Not while zooming: a scaled picture is shown until the zoom rests.
    // The new picture is taken in the next step's frame, or in one of its
    // own when no step comes soon: a frame of its own between the steps of
    // a pan would be one more than the gesture needs.
    function _labelsDone() {
        if (pictured && zoom === cacheZoom && !below.pending && !above.pending) {
            _labelsArrived = true
            labelsFrame.restart()
        }
    }
    property bool _labelsArrived: false
    function _takeArrivedLabels() {
        if (_labelsArrived) {
            _labelsArrived = false
            below.takeLabels()
            above.takeLabels()
            cache.scheduleUpdate()
        }
    }
    Timer {
        id: labelsFrame
        interval: 20
        onTriggered: panZoom._takeArrivedLabels()
    }
    Connections {
        target: below
        function onPendingChanged() { panZoom._labelsDone() }
    }
    Connections {
        target: above
        function onPendingChanged() { panZoom._labelsDone() }
    }

    Timer {
        id: rest
        interval: 150
        onTriggered: panZoom.moving = false
    }
    onViewChanged: {
        if (!centred || width <= 0 || height <= 0)
            return
        _takeArrivedLabels()
        const v = shownRect, c = cacheRect
        const inside = moving && v.x >= c.x && v.y >= c.y && v.x + v.width <= c.x + c.width
                       && v.y + v.height <= c.y + c.height
        const ratio = zoom / cacheZoom
        if (!inside || ratio > 2 || ratio < 0.5)
            _capture(moving && zoom < _lastZoom)
        _lastZoom = zoom
        moving = true
        rest.restart()
    }
    property real _lastZoom: 1
    function _capture(outward) {
        if (!_canPicture)
            return
        const v = shownRect
        const margin = outward ? 0.75 : 0.35
        const mx = v.width * margin, my = v.height * margin
        cacheRect = Qt.rect(v.x - mx, v.y - my, v.width + 2 * mx, v.height + 2 * my)
        cacheZoom = outward ? zoom * 0.6 : zoom
        cache.scheduleUpdate()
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
            zoom: panZoom.buildZoom
            minorColor: Qt.alpha(Theme.colors.onSurface, Theme.dark ? 0.045 : 0.035)
            majorColor: Qt.alpha(Theme.colors.onSurface, Theme.dark ? 0.085 : 0.06)
        }
        CanvasLinks {
            objectName: "links"
            anchors.fill: parent
            editor: panZoom.editor
            zoom: panZoom.buildZoom
            lineColor: Qt.alpha(Theme.colors.primary, 0.85)
            glowColor: Qt.alpha(Theme.colors.primary, 0.35)
            selectedColor: Theme.colors.primary
            dark: Theme.dark
            viewRect: panZoom.buildRect
            exceptNode: panZoom.dragPictured
            // Set after the node's links have left: the picture keeps the rest.
            frozen: panZoom.dragPictured !== ""
        }
        // The links' labels at their curves' middles, on a backing of the
        // canvas's colour; none while too small to read.
        Repeater {
            id: linkLabels
            objectName: "linkLabels"
            model: LinkLabelsModel {
                editor: panZoom.editor
                viewRect: panZoom.buildRect
                enabled: panZoom.buildZoom >= 0.45
                // As the links: a dragged node's go to the drag's layer.
                exceptNode: panZoom.dragPictured
                frozen: panZoom.dragPictured !== ""
            }
            delegate: linkLabel
        }
        Component {
            id: linkLabel
            LinkLabel {
                required property int link
                required property string label
                required property real labelX
                required property real labelY
                required property string linkColor
                required property bool selected
                objectName: "linkLabel:" + link
                text: label
                accent: selected ? Theme.colors.primary
                                 : linkColor.length > 0 ? NodeStyle.borderOf(linkColor, Theme.dark, Theme.colors.primary)
                                                        : Theme.colors.outline
                x: MapCanvas.centre + labelX - width / 2
                y: MapCanvas.centre + labelY - height / 2
                visible: labelEditor.link !== link
            }
        }
        LinkLabelEditor {
            id: labelEditor
            editor: panZoom.editor
        }
        // The nodes up to and including the selected one, whole and in the
        // map's order, in a few batches; they take taps, drags and hovering
        // as a node view does.
        CanvasNodes {
            id: below
            objectName: "canvasNodes"
            anchors.fill: parent
            editor: panZoom.editor
            zoom: panZoom.buildZoom
            viewRect: panZoom.buildRect
            part: CanvasNodes.UpToSplit
            splitId: panZoom.editor.selectedId
            partner: above
            exceptId: panZoom.dragPictured
            // Hidden under the picture: arrivals wait for it to be taken
            // again, and the pointer's glow stays where it was.
            behindPicture: panZoom.pictured
            hoverPaused: panZoom.pictured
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
                viewRect: panZoom.shownRect
            }
            NodeView {
                editor: panZoom.editor
                viewport: panZoom
            }
        }
        // For screen readers, an item for each node in view (only the
        // selected one's while none listens), where the node is and named
        // by its text.
        Repeater {
            id: nodeNames
            objectName: "nodeNames"
            model: VisibleNodesModel {
                nodes: panZoom.editor.nodes
                keepId: panZoom.editor.selectedId
                limit: ScreenReader.active ? 300 : 0
                viewRect: panZoom.shownRect
            }
            Item {
                required property string nodeId
                required property string text
                required property real nodeX
                required property real nodeY
                required property real nodeW
                required property real nodeH
                readonly property bool selected: panZoom.editor.selectedIds.indexOf(nodeId) >= 0
                objectName: "nodeName:" + nodeId
                x: MapCanvas.centre + nodeX - nodeW / 2
                y: MapCanvas.centre + nodeY - nodeH / 2
                width: nodeW
                height: nodeH
                Accessible.role: Accessible.ListItem
                Accessible.name: text.trim().length > 0 ? text : qsTr("Tom nod")
                Accessible.description: panZoom.editor.conflictCopies.indexOf(nodeId) >= 0
                                        ? qsTr("Konfliktkopia: texten från den här enheten, bredvid den andra enhetens")
                                        : ""
                Accessible.focusable: true
                // While a link is drawn, its target is where the keys are.
                Accessible.focused: (panZoom.editor.linking ? panZoom.editor.linkTarget === nodeId : selected)
                                    && panZoom.activeFocus
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: panZoom.editor.tapNode(nodeId)
            }
        }
        // A conflict copy says what it is, above its top edge, until it is
        // edited or deleted.
        Repeater {
            id: conflictMarks
            objectName: "conflictMarks"
            model: panZoom.editor.conflictCopies
            Rectangle {
                id: mark
                required property string modelData
                property int _moved: 0
                readonly property rect box: {
                    _moved
                    return panZoom.editor.boundsOfNodes([modelData])
                }
                objectName: "conflictMark:" + modelData
                x: MapCanvas.centre + box.x
                y: MapCanvas.centre + box.y - height - 6
                visible: box.width > 0
                implicitWidth: markRow.implicitWidth + 16
                implicitHeight: 22
                radius: height / 2
                color: Theme.colors.tertiaryContainer
                Connections {
                    target: panZoom.editor
                    function onLinksChanged() { mark._moved++ }
                }
                Row {
                    id: markRow
                    anchors.centerIn: parent
                    spacing: 4
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "call_split"
                        size: 14
                        color: Theme.colors.onTertiaryContainer
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Konfliktkopia")
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: Theme.colors.onTertiaryContainer
                    }
                }
            }
        }
        // The nodes after the selected one, above its view.
        CanvasNodes {
            id: above
            objectName: "canvasNodesAbove"
            anchors.fill: parent
            editor: panZoom.editor
            zoom: panZoom.buildZoom
            viewRect: panZoom.buildRect
            part: CanvasNodes.AfterSplit
            splitId: panZoom.editor.selectedId
            partner: below
            exceptId: panZoom.dragPictured
            // Hidden under the picture: arrivals wait for it to be taken
            // again, and the pointer's glow stays where it was.
            behindPicture: panZoom.pictured
            hoverPaused: panZoom.pictured
            editingId: panZoom.editingId
            dark: Theme.dark
            borderColor: Theme.colors.outline
            selectedColor: Theme.colors.primary
            sourceColor: Theme.colors.tertiary
            textColor: Theme.colors.onSurface
            onEditRequested: (id, point) => panZoom._edit(id, point)
        }
    }

    // The picture of the canvas shown while the view moves.
    ShaderEffectSource {
        id: cache
        objectName: "canvasCache"
        sourceItem: canvas
        live: false
        hideSource: panZoom.pictured
        visible: panZoom.pictured
        sourceRect: panZoom.cacheRect
        textureSize: Qt.size(Math.ceil(panZoom.cacheRect.width * panZoom.cacheZoom),
                             Math.ceil(panZoom.cacheRect.height * panZoom.cacheZoom))
        // On whole pixels at the zoom it was taken at, where it matches the
        // live drawing pixel for pixel.
        x: panZoom._onPixel(panZoom.offset.x + panZoom.cacheRect.x * panZoom.zoom)
        y: panZoom._onPixel(panZoom.offset.y + panZoom.cacheRect.y * panZoom.zoom)
        width: panZoom.cacheRect.width * panZoom.zoom
        height: panZoom.cacheRect.height * panZoom.zoom
        smooth: true
    }

    function _onPixel(v) { return zoom === cacheZoom ? Math.round(v) : v }

    // The dragged node and its links, live over the picture.
    Item {
        id: dragLayer
        objectName: "dragLayer"
        width: MapCanvas.size
        height: MapCanvas.size
        x: panZoom.offset.x
        y: panZoom.offset.y
        scale: panZoom.zoom
        transformOrigin: Item.TopLeft
        visible: panZoom.dragPictured !== ""
        enabled: false
        CanvasLinks {
            anchors.fill: parent
            editor: panZoom.editor
            zoom: dragLayer.visible ? panZoom.zoom : 1
            lineColor: Qt.alpha(Theme.colors.primary, 0.85)
            glowColor: Qt.alpha(Theme.colors.primary, 0.35)
            viewRect: dragLayer.visible ? panZoom.shownRect : Qt.rect(0, 0, 0, 0)
            onlyNode: panZoom.dragPictured !== "" ? panZoom.dragPictured : "\u0000"
        }
        Repeater {
            objectName: "dragLinkLabels"
            model: LinkLabelsModel {
                editor: panZoom.editor
                viewRect: dragLayer.visible ? panZoom.shownRect : Qt.rect(0, 0, 0, 0)
                enabled: dragLayer.visible && panZoom.zoom >= 0.45
                onlyNode: panZoom.dragPictured !== "" ? panZoom.dragPictured : "\u0000"
            }
            delegate: linkLabel
        }
        CanvasNodes {
            anchors.fill: parent
            editor: panZoom.editor
            // Nothing to follow while no node is dragged.
            zoom: dragLayer.visible ? panZoom.zoom : 1
            viewRect: dragLayer.visible ? panZoom.shownRect : Qt.rect(0, 0, 0, 0)
            part: CanvasNodes.OnlySplit
            splitId: panZoom.dragPictured
            fadesOf: below
            dark: Theme.dark
            borderColor: Theme.colors.outline
            selectedColor: Theme.colors.primary
            sourceColor: Theme.colors.tertiary
            textColor: Theme.colors.onSurface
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

    // The selection rectangle of a Shift+drag.
    Rectangle {
        objectName: "selectionBand"
        visible: panZoom.band.width > 0 || panZoom.band.height > 0
        x: panZoom.band.x
        y: panZoom.band.y
        width: panZoom.band.width
        height: panZoom.band.height
        color: Qt.alpha(Theme.colors.primary, 0.12)
        border.width: 1
        border.color: Theme.colors.primary
    }
}
