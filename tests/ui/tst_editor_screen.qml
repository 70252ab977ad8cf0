// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import QtTest
import Corvala

TestCase {
    id: testCase
    name: "EditorScreen"
    width: 1000
    height: 700
    when: windowShown

    Component {
        id: stackComponent
        StackView {
            id: stack
            property string mapId
            width: testCase.width
            height: testCase.height
            initialItem: Item {}
            Component.onCompleted: push(editorComponent, { mapId: mapId }, StackView.Immediate)
            Component { id: editorComponent; EditorScreen {} }
        }
    }

    SignalSpy { id: messages; target: Messages; signalName: "shown" }
    Component { id: busySpy; SignalSpy { target: Messages; signalName: "busy" } }
    Component { id: chosenSpy; SignalSpy { signalName: "chosen" } }
    Component { id: acceptedSpy; SignalSpy {} }

    function init() {
        fixture.clear()
        messages.clear()
    }

    // The editor on a map with `nodes` nodes in a row, centred and ready.
    function openEditor(nodes, title) {
        const id = nodes > 0 ? fixture.addMapWithNodes(title ?? "Karta", nodes) : fixture.addMap(title ?? "Karta")
        const stack = createTemporaryObject(stackComponent, testCase.parent, { mapId: id })
        const screen = stack.currentItem
        const canvas = findChild(screen, "editorCanvas")
        tryVerify(() => canvas.centred)
        return { id: id, stack: stack, screen: screen, editor: screen.editor, canvas: canvas }
    }

    function nodeId(e, index) {
        return e.editor.nodes.data(e.editor.nodes.index(index, 0), 257)
    }

    // Where node `index`'s box lies in the canvas view, at (fx, fy) of its
    // size from its top-left corner: where a user points at it.
    function nodePoint(e, index, fx, fy) {
        const i = e.editor.nodes.index(index, 0)
        const x = e.editor.nodes.data(i, 259), y = e.editor.nodes.data(i, 260)
        const w = e.editor.nodes.data(i, 261), h = e.editor.nodes.data(i, 262)
        return findChild(e.canvas, "canvas").mapToItem(e.canvas, MapCanvas.centre + x - w / 2 + w * fx,
                                                       MapCanvas.centre + y - h / 2 + h * fy)
    }

    // The node's own view: only the selected node has one; the canvas draws the others.
    function nodeView(e, index) {
        const nodeId = testCase.nodeId(e, index)
        const repeater = findChild(e.canvas, "nodeViews")
        for (let i = 0; i < repeater.count; ++i) {
            const v = repeater.itemAt(i)
            if (v && v.nodeId === nodeId)
                return v
        }
        return null
    }

    // A click on the middle of the node, where its text is: it selects and edits.
    function clickNode(e, index) {
        const at = nodePoint(e, index, 0.5, 0.5)
        mouseClick(e.canvas, at.x, at.y)
        const v = nodeView(e, index)
        verify(v, "node view " + index)
        return v
    }

    function button(e, name) { return findChild(e.screen, name) }

    // Clicks a top-bar button once the bar has laid out what just appeared.
    function clickButton(e, name) {
        const b = button(e, name)
        tryVerify(() => b.visible)
        waitForRendering(e.screen)
        mouseClick(b)
    }

    function test_opensCentredOnTheOrigin() {
        const e = openEditor(1)
        e.editor.tapNode(nodeId(e, 0))
        const v = nodeView(e, 0)
        const centre = v.mapToItem(e.canvas, v.width / 2, v.height / 2)
        fuzzyCompare(centre.x, e.canvas.width / 2, 0.5)
        fuzzyCompare(centre.y, e.canvas.height / 2, 0.5)
        // The node views stand where the C++ layers draw: the map origin at
        // the centre of a MapCanvas.size square.
        const surface = findChild(e.canvas, "canvas")
        compare(surface.width, MapCanvas.size)
        compare(surface.height, MapCanvas.size)
        const onSurface = v.mapToItem(surface, v.width / 2, v.height / 2)
        fuzzyCompare(onSurface.x, MapCanvas.centre, 0.001)
        fuzzyCompare(onSurface.y, MapCanvas.centre, 0.001)
        compare(e.canvas.zoom, 1)
        compare(findChild(e.screen, "editorTitle").text, "Karta")
    }

    function test_wheelZoomsAboutThePointerWithinTheLimits() {
        const e = openEditor(0)
        const c = e.canvas
        const at = Qt.point(200, 150)
        const under = c.toCanvas(at)
        mouseWheel(c, at.x, at.y, 0, 120)
        verify(c.zoom > 1)
        const after = c.toCanvas(at)
        fuzzyCompare(after.x, under.x, 0.001)
        fuzzyCompare(after.y, under.y, 0.001)
        for (let i = 0; i < 30; ++i)
            mouseWheel(c, at.x, at.y, 0, 120)
        compare(c.zoom, 3)
        for (let i = 0; i < 60; ++i)
            mouseWheel(c, at.x, at.y, 0, -120)
        compare(c.zoom, 0.25)
    }

    function test_dragPansUpToTheMarginAndGlidesAfterAFling() {
        const e = openEditor(0)
        const c = e.canvas
        // Far to the right and down: it stops where 2000 units beyond the edge show.
        for (let i = 0; i < 30; ++i) {
            mousePress(c, 100, 100)
            mouseMove(c, 200, 200)
            mouseMove(c, 600, 500)
            mouseRelease(c, 600, 500)
            c.stopGlide()
        }
        const corner = c.toCanvas(Qt.point(0, 0))
        fuzzyCompare(corner.x, -2000, 0.001)
        fuzzyCompare(corner.y, -2000, 0.001)
        // A fling glides on by itself, slows down and stops short of v0 / -ln c.
        c.centre()
        const start = c.offset.x
        c.fling(Qt.point(-1000, 0))
        verify(c.gliding)
        tryVerify(() => !c.gliding, 3000)
        const travelled = start - c.offset.x
        verify(travelled > 80 && travelled < 1000 / 11.21, "travelled " + travelled)
        // A drag that pans is no tap on the canvas.
        e.editor.addNode()
        mousePress(c, 100, 100)
        mouseMove(c, 150, 100)
        mouseRelease(c, 150, 100)
        verify(e.editor.selectedId !== "")
    }

    function test_tapSelectsAndShowsTheHandles() {
        const e = openEditor(2)
        verify(!button(e, "linkButton").visible)
        verify(!button(e, "deleteButton").visible)
        const v = clickNode(e, 0)
        compare(e.editor.selectedId, v.nodeId)
        tryVerify(() => findChild(v, "moveHandle") !== null)
        verify(findChild(v, "cornerHandle"))
        verify(button(e, "linkButton").visible)
        verify(button(e, "deleteButton").visible)
        // The empty canvas clears it again.
        mouseClick(e.canvas, 20, e.canvas.height - 20)
        compare(e.editor.selectedId, "")
        verify(!button(e, "deleteButton").visible)
    }

    // The top bar's symbols are in the theme's icon colour, in either theme;
    // only link mode's close is in the accent. The tooltips name the action
    // alone: its keys are on the shortcuts sheet.
    function test_topBarSymbolsAndTooltips_data() {
        const rows = []
        for (const theme of ["light", "dark"]) {
            rows.push({ tag: theme + ", one node", theme: theme, select: "one", buttons: [
                ["backButton", "onSurface", "Tillbaka"], ["linkButton", "onSurface", "Länka nod"],
                ["deleteButton", "onSurface", "Ta bort nod"], ["addButton", "onSurface", "Lägg till nod"],
                ["menuButton", "onSurface", "Mer"]] })
            rows.push({ tag: theme + ", two nodes", theme: theme, select: "all", buttons: [
                ["deleteButton", "onSurface", "Ta bort noderna"], ["addButton", "onSurface", "Lägg till nod"]] })
            rows.push({ tag: theme + ", linking", theme: theme, select: "link", buttons: [
                ["linkButton", "primary", "Klicka på en annan nod"], ["menuButton", "onSurface", "Mer"]] })
        }
        return rows
    }
    function test_topBarSymbolsAndTooltips(data) {
        const choice = Theme.choice
        Theme.choice = data.theme === "light" ? AppState.Light : AppState.Dark
        try {
            const e = openEditor(2)
            if (data.select === "all")
                e.editor.selectAll()
            else
                e.editor.tapNode(nodeId(e, 0))
            if (data.select === "link")
                e.editor.toggleLinkMode()
            verify(Theme.targetColor("onSurface") !== Theme.targetColor("onSurfaceVariant"))
            for (const [name, role, tip] of data.buttons) {
                const b = button(e, name)
                tryVerify(() => b.visible, 1000, name)
                compare(b.toolTip, tip, name)
                compare(b.Accessible.name, tip, name)
                const symbol = b.contentItem
                tryVerify(() => Qt.colorEqual(symbol.color, Theme.targetColor(role)), 1000,
                          name + "'s symbol in " + symbol.color + ", not the theme's " + role)
            }
        } finally {
            Theme.choice = choice
        }
    }

    function test_addWithASelectionLinksTheNewNode() {
        const e = openEditor(1)
        const first = clickNode(e, 0).nodeId
        clickButton(e, "addButton")
        compare(e.editor.nodes.count, 2)
        const added = e.editor.selectedId
        verify(added !== first)
        tryVerify(() => fixture.mapInfo(e.id).edges.length === 1)
        compare(fixture.mapInfo(e.id).edges[0], [first, added])
    }

    function test_linkModeShowsAPointingHandAndNoHandles() {
        const e = openEditor(2)
        const a = clickNode(e, 0)
        clickButton(e, "linkButton")
        verify(e.editor.linking)
        compare(button(e, "linkButton").symbol, "close")
        compare(button(e, "linkButton").toolTip, "Klicka på en annan nod")
        tryVerify(() => findChild(a, "moveHandle") === null)
        const b = nodePoint(e, 1, 0.5, 0.5)
        const nodes = findChild(e.canvas, "canvasNodes")
        mouseMove(e.canvas, b.x, b.y)
        tryCompare(nodes, "cursorShape", Qt.PointingHandCursor)
        mouseClick(e.canvas, b.x, b.y)
        verify(!e.editor.linking)
        compare(e.editor.selectedId, a.nodeId)
        tryVerify(() => fixture.mapInfo(e.id).edges.length === 1)
        compare(fixture.mapInfo(e.id).edges[0], [a.nodeId, nodeId(e, 1)])
    }

    // A click a few pixels beside a link's curve selects the link, not a
    // node nor the empty canvas, at any zoom; the key deletes it and undo
    // brings it back; the bar shows the link's commands meanwhile.
    function test_clickNearALinkSelectsItAtEveryZoom_data() {
        return [{ tag: "zoom 0.5", zoom: 0.5 }, { tag: "zoom 1", zoom: 1 }, { tag: "zoom 2.5", zoom: 2.5 }]
    }
    function test_clickNearALinkSelectsItAtEveryZoom(data) {
        const e = openEditor(2)
        e.editor.tapNode(nodeId(e, 0))
        e.editor.toggleLinkMode()
        e.editor.tapNode(nodeId(e, 1))
        e.editor.tapCanvas()
        compare(e.editor.linkCount(), 1)
        e.canvas.zoomAbout(Qt.point(e.canvas.width / 2, e.canvas.height / 2), data.zoom)
        tryCompare(e.canvas, "zoom", data.zoom)
        // The curve from (0, 0) to (200, 0) passes (100, 8); 4 screen pixels below it.
        const layer = findChild(e.canvas, "canvas")
        const at = layer.mapToItem(e.canvas, MapCanvas.centre + 100, MapCanvas.centre + 8 + 4 / data.zoom)
        mouseClick(e.canvas, at.x, at.y)
        compare(e.editor.selectedLink, 0)
        compare(e.editor.selectionCount, 0)
        verify(button(e, "deleteLinkButton").visible)
        verify(button(e, "arrowToButton").visible)
        verify(!button(e, "deleteButton").visible)
        // Well away from it: the empty canvas.
        const off = layer.mapToItem(e.canvas, MapCanvas.centre + 100, MapCanvas.centre + 8 + 14 / data.zoom)
        mouseClick(e.canvas, off.x, off.y)
        compare(e.editor.selectedLink, -1)
        mouseClick(e.canvas, at.x, at.y)
        compare(e.editor.selectedLink, 0)
        keyClick(Qt.Key_Delete)
        compare(e.editor.linkCount(), 0)
        compare(e.editor.selectedLink, -1)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(e.editor.linkCount(), 1)
        compare(e.editor.selectedLink, 0)
        keyClick(Qt.Key_Escape)
        compare(e.editor.selectedLink, -1)
    }

    // From a selected node K walks its links; Enter types a label in place,
    // shown at the curve's middle; the arrow buttons set the ends.
    function test_labelAndEndsOfAWalkedLink() {
        const e = openEditor(3)
        e.editor.tapNode(nodeId(e, 1))
        e.editor.toggleLinkMode()
        e.editor.tapNode(nodeId(e, 2))
        clickNode(e, 1)
        mouseClick(e.canvas, 20, e.canvas.height - 20)
        e.editor.tapNode(nodeId(e, 1))
        e.canvas.forceActiveFocus()
        keyClick(Qt.Key_K)
        compare(e.editor.selectedLink, 0)
        keyClick(Qt.Key_Return)
        const field = findChild(e.canvas, "linkLabelEditor")
        tryVerify(() => field.visible && field.activeFocus)
        keyClick(Qt.Key_S)
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_N)
        keyClick(Qt.Key_Return)
        verify(!field.visible)
        compare(e.editor.linkLabel, "sen")
        tryVerify(() => findChild(e.canvas, "linkLabel:0") !== null)
        const label = findChild(e.canvas, "linkLabel:0")
        compare(label.text, "sen")
        const mid = e.editor.linkMiddle(0)
        fuzzyCompare(label.x + label.width / 2, MapCanvas.centre + mid.x, 0.5)
        clickButton(e, "arrowToButton")
        verify(e.editor.linkArrowTo)
        clickButton(e, "arrowFromButton")
        verify(e.editor.linkArrowFrom)
        // Escape in the field gives the old label back.
        e.canvas.editLinkLabel()
        tryVerify(() => field.activeFocus)
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Escape)
        compare(e.editor.linkLabel, "sen")
    }

    // Colours from the bar's picker go to every selected node at once.
    function test_colourManyNodesFromTheBar() {
        const e = openEditor(3)
        e.editor.selectAll()
        clickButton(e, "colorButton")
        const picker = findChild(e.screen, "colorPicker")
        tryVerify(() => picker.opened)
        mouseClick(findChild(picker.contentItem, "swatch:4"))
        tryVerify(() => !picker.opened)
        for (let i = 0; i < 3; ++i)
            compare(e.editor.nodes.data(e.editor.nodes.index(i, 0), 263), "4")
        compare(e.editor.selectionColor, "4")
        e.editor.undo()
        compare(e.editor.nodes.data(e.editor.nodes.index(0, 0), 263), "")
    }

    function test_deleteRemovesTheSelectedNode() {
        const e = openEditor(3)
        const gone = clickNode(e, 1).nodeId
        clickButton(e, "deleteButton")
        compare(e.editor.nodes.count, 2)
        verify(!button(e, "deleteButton").visible)
        tryVerify(() => fixture.mapInfo(e.id).nodes.length === 2)
        verify(fixture.mapInfo(e.id).nodes.every(n => n.id !== gone))
    }

    function test_typingSetsTheNodeText() {
        const e = openEditor(1)
        const v = clickNode(e, 0)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        verify(findChild(v, "nodeHint").visible)
        keyClick(Qt.Key_A)
        verify(!findChild(v, "nodeHint").visible)
        tryVerify(() => fixture.mapInfo(e.id).nodes[0].text === "a")
        // A click on the canvas ends the editing and the selection; the
        // canvas draws the node with its text.
        const id = v.nodeId
        mouseClick(e.canvas, 20, e.canvas.height - 20)
        tryVerify(() => nodeView(e, 0) === null)
        compare(findChild(e.canvas, "canvasNodes").labelInfo(id).lines, ["a"])
    }

    // A conflict copy is marked above its box until its text is edited;
    // undo brings the mark back with the text.
    function test_conflictCopyIsMarkedUntilEdited() {
        const id = fixture.addMapWithNodes("Resplan", 2)
        fixture.markConflictCopy(id, 1, 0)
        const stack = createTemporaryObject(stackComponent, testCase.parent, { mapId: id })
        const e = { id: id, stack: stack, screen: stack.currentItem, editor: stack.currentItem.editor,
                    canvas: findChild(stack.currentItem, "editorCanvas") }
        tryVerify(() => e.canvas.centred)
        const copy = nodeId(e, 1)
        compare(e.editor.conflictCopies, [copy])
        tryVerify(() => findChild(e.canvas, "conflictMark:" + copy) !== null)
        const mark = findChild(e.canvas, "conflictMark:" + copy)
        verify(mark.visible)
        // Above the copy's box, not the other node's.
        const box = e.editor.boundsOfNodes([copy])
        compare(mark.x, MapCanvas.centre + box.x)
        verify(mark.y + mark.height <= MapCanvas.centre + box.y)
        e.editor.setNodeText(copy, "min text")
        tryVerify(() => findChild(e.canvas, "conflictMark:" + copy) === null)
        compare(e.editor.conflictCopies, [])
        e.editor.undo()
        compare(e.editor.conflictCopies, [copy])
    }

    function test_dragMovesByScreenDistanceOverZoom() {
        const e = openEditor(1)
        const cx = e.canvas.width / 2, cy = e.canvas.height / 2
        e.canvas.zoomAbout(Qt.point(cx, cy), 2)
        compare(e.canvas.zoom, 2)
        // In the view's own (screen) units: the node sits at its centre.
        mousePress(e.canvas, cx, cy)
        mouseMove(e.canvas, cx + 15, cy)
        mouseMove(e.canvas, cx + 40, cy)
        mouseRelease(e.canvas, cx + 40, cy)
        // 40 screen pixels at zoom 2: 20 units.
        tryVerify(() => Math.abs(fixture.mapInfo(e.id).nodes[0].x - 20) < 0.01, 3000,
                  "x is " + fixture.mapInfo(e.id).nodes[0].x)
    }

    Component {
        id: loneNode
        NodeView {
            nodeId: "n"
            text: ""
            nodeX: 0; nodeY: 0; nodeW: 140
            editor: EditorController {}
            viewport: PanZoomView {}
        }
    }

    function test_cornerRadiusFollowsTheHeight_data() {
        return [ { tag: "64", h: 64, r: 22 }, { tag: "30", h: 30, r: 15 }, { tag: "20", h: 20, r: 12 } ]
    }
    function test_cornerRadiusFollowsTheHeight(data) {
        const v = createTemporaryObject(loneNode, testCase.parent, { nodeH: data.h })
        compare(findChild(v, "nodeBox").radius, data.r)
    }

    function test_hoverShowsTheGlowOfAnOrdinaryNode() {
        const e = openEditor(1)
        const nodes = findChild(e.canvas, "canvasNodes")
        compare(nodes.hoveredId, "")
        const at = nodePoint(e, 0, 0.15, 0.3)
        mouseMove(e.canvas, at.x, at.y)
        tryCompare(nodes, "hoveredId", nodeId(e, 0))
        tryCompare(nodes, "hoverGlow", 1)
        compare(nodes.cursorShape, Qt.SizeAllCursor)
        mouseMove(e.canvas, 10, e.canvas.height - 10)
        tryCompare(nodes, "hoveredId", "")
        compare(nodes.cursorShape, Qt.ArrowCursor)
    }

    function test_rightHandleWidensByTheDragAndMovesTheEdgeByHalf() {
        const e = openEditor(1)
        const id = clickNode(e, 0).nodeId
        mouseClick(e.canvas, 20, e.canvas.height - 20) // leave the text field
        e.editor.tapNode(id)
        const v = nodeView(e, 0)
        const handle = findChild(v, "rightHandle")
        tryVerify(() => handle !== null && handle.visible)
        const at = handle.mapToItem(e.canvas, handle.width / 2, handle.height / 2)
        const rightEdge = () => v.mapToItem(e.canvas, 10 + v.nodeW, 0).x
        const before = rightEdge()
        mousePress(e.canvas, at.x, at.y)
        mouseMove(e.canvas, at.x + 5, at.y)
        mouseMove(e.canvas, at.x + 10, at.y)
        mouseRelease(e.canvas, at.x + 10, at.y)
        tryCompare(v, "nodeW", 150)
        fuzzyCompare(rightEdge() - before, 5, 0.01)
    }

    function test_aFocusedFieldStopsBodyDragsButNotTheMoveHandle() {
        const e = openEditor(1)
        const v = clickNode(e, 0)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        const cx = e.canvas.width / 2, cy = e.canvas.height / 2
        mousePress(e.canvas, cx, cy)
        mouseMove(e.canvas, cx + 20, cy)
        mouseMove(e.canvas, cx + 40, cy)
        mouseRelease(e.canvas, cx + 40, cy)
        compare(v.nodeX, 0)
        const handle = findChild(v, "moveHandle")
        const at = handle.mapToItem(e.canvas, handle.width / 2, handle.height / 2)
        mousePress(e.canvas, at.x, at.y)
        mouseMove(e.canvas, at.x + 20, at.y)
        mouseMove(e.canvas, at.x + 40, at.y)
        mouseRelease(e.canvas, at.x + 40, at.y)
        tryCompare(v, "nodeX", 40)
    }

    // The "Mer" menu is as wide as its longest entry and stays in the window.
    function test_menuFitsItsEntries() {
        const e = openEditor(1)
        clickButton(e, "menuButton")
        const menu = findChild(e.screen, "editorMenu")
        tryVerify(() => menu.opened)
        const entry = findChild(menu.contentItem, "menu_canvas")
        const text = entry.contentItem.children[1]
        verify(text.implicitWidth > 0)
        verify(entry.leftPadding + entry.contentItem.implicitWidth + entry.rightPadding <= menu.width,
               "the entry's " + entry.contentItem.implicitWidth + " px in a menu of " + menu.width)
        const at = menu.contentItem.mapToItem(null, 0, 0)
        const window = menu.contentItem.Window.window
        verify(at.x >= 0 && at.x + menu.width <= window.width, "menu at " + at.x + " of " + window.width)
        menu.close()
    }

    // ---- The "Mer" menu from the keyboard -----------------------------------

    function menuOf(e) { return findChild(e.screen, "editorMenu") }
    function menuEntry(e, value) { return findChild(menuOf(e).contentItem, "menu_" + value) }
    // The menu's items top to bottom: the map's own entries, a line, then the
    // view and the exports.
    readonly property var menuItems: ["menu_tags", "menu_template", "menu_rename", "menuSeparator",
                                      "menu_fit", "menu_png", "menu_svg", "menu_canvas"]

    function test_menuOrder() {
        const e = openEditor(1)
        const menu = menuOf(e)
        const names = []
        for (let i = 0; i < menu.count; ++i)
            names.push(menu.itemAt(i).objectName)
        compare(names, menuItems)
        const texts = ["tags", "template", "rename"].map(v => menuEntry(e, v).text)
        compare(texts, ["Hantera taggar", "Spara som template", "Döp om"])
        const line = menu.itemAt(3)
        verify(line.Accessible.ignored)
        verify(line.height > 0 && line.height < 48, "a thin line, " + line.height + " px")
    }

    // Enter or Space on the focused button opens the menu with its first
    // entry highlighted and focused; the keys walk it round its ends; no key
    // reaches the canvas below; Escape gives the focus back to the button.
    function test_menuFromTheKeyboard_data() {
        return [ { tag: "Enter", key: Qt.Key_Return }, { tag: "Space", key: Qt.Key_Space },
                 { tag: "keypad Enter", key: Qt.Key_Enter } ]
    }
    function test_menuFromTheKeyboard(data) {
        const e = openEditor(2)
        e.editor.tapNode(nodeId(e, 0))
        const x0 = fixture.mapInfo(e.id).nodes[0].x
        const offset = e.canvas.offset
        const menuButton = button(e, "menuButton")
        menuButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        const menu = menuOf(e)
        tryVerify(() => menu.opened)
        compare(menu.currentIndex, 0)
        verify(menuEntry(e, "tags").activeFocus)
        verify(menuEntry(e, "tags").highlighted)
        // Every key passes over the line between "Döp om" and "Visa hela kartan".
        const keys = [
            [Qt.Key_Down, 0, 1], [Qt.Key_Down, 0, 2], [Qt.Key_Down, 0, 4], [Qt.Key_Up, 0, 2],
            [Qt.Key_Up, 0, 1], [Qt.Key_Up, 0, 0], [Qt.Key_Up, 0, 7], [Qt.Key_Down, 0, 0],
            [Qt.Key_End, 0, 7], [Qt.Key_Home, 0, 0], [Qt.Key_Tab, 0, 1], [Qt.Key_Tab, 0, 2],
            [Qt.Key_Tab, 0, 4], [Qt.Key_Backtab, Qt.ShiftModifier, 2], [Qt.Key_Backtab, Qt.ShiftModifier, 1],
            [Qt.Key_Backtab, Qt.ShiftModifier, 0], [Qt.Key_Backtab, Qt.ShiftModifier, 7],
            [Qt.Key_Tab, 0, 0], [Qt.Key_Left, 0, 0], [Qt.Key_Right, 0, 0], [Qt.Key_Delete, 0, 0],
        ]
        for (const [key, modifiers, index] of keys) {
            keyClick(key, modifiers)
            compare(menu.currentIndex, index, "after key " + key)
            const entry = menu.itemAt(index)
            verify(entry.activeFocus && entry.highlighted, menuItems[index])
        }
        compare(e.editor.nodes.count, 2)
        compare(e.editor.selectedId, nodeId(e, 0))
        compare(e.canvas.offset, offset)
        wait(50)
        compare(fixture.mapInfo(e.id).nodes[0].x, x0)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !menu.visible)
        verify(menuButton.activeFocus, "the focus is back on the button")
        compare(fixture.mapInfo(e.id).title, "Karta")
    }

    // Enter and Space pick the highlighted entry, and only it.
    function test_menuPicksTheHighlightedEntry_data() {
        return [ { tag: "Enter", key: Qt.Key_Return }, { tag: "Space", key: Qt.Key_Space } ]
    }
    function test_menuPicksTheHighlightedEntry(data) {
        const e = openEditor(1)
        const menu = menuOf(e)
        const chosen = createTemporaryObject(chosenSpy, testCase, { target: menu })
        button(e, "menuButton").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        tryVerify(() => menu.opened)
        for (let i = 0; i < 2; ++i)
            keyClick(Qt.Key_Down)
        keyClick(data.key)
        tryVerify(() => !menu.visible)
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "rename")
        const dialog = findChild(e.screen, "renameDialog")
        tryVerify(() => dialog.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !dialog.visible)
    }

    // Opened by the pointer nothing is highlighted; the pointer's highlight
    // is the keys' starting point; F10 opens it from the canvas, and Escape
    // gives the canvas its focus back.
    function test_menuFromThePointerAndF10() {
        const e = openEditor(1)
        const menu = menuOf(e)
        clickButton(e, "menuButton")
        tryVerify(() => menu.opened)
        compare(menu.currentIndex, -1)
        keyClick(Qt.Key_Return)
        verify(menu.opened, "Enter without a highlight picks nothing")
        const rename = menuEntry(e, "rename")
        mouseMove(rename, rename.width / 2, rename.height / 2)
        tryCompare(menu, "currentIndex", 2)
        verify(rename.highlighted)
        verify(!menuEntry(e, "tags").highlighted)
        // The line takes no highlight from the pointer.
        const line = menu.itemAt(3)
        mouseMove(line, line.width / 2, line.height / 2)
        wait(50)
        verify(menu.currentIndex !== 3)
        mouseMove(rename, rename.width / 2, rename.height / 2)
        tryCompare(menu, "currentIndex", 2)
        keyClick(Qt.Key_Down)
        compare(menu.currentIndex, 4)
        verify(!rename.highlighted, "one highlight")
        verify(menuEntry(e, "fit").activeFocus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !menu.visible)
        verify(button(e, "menuButton").activeFocus)

        mouseMove(e.canvas, 10, e.canvas.height - 10)
        e.canvas.forceActiveFocus()
        keyClick(Qt.Key_F10)
        tryVerify(() => menu.opened)
        compare(menu.currentIndex, 0)
        verify(menuEntry(e, "tags").activeFocus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !menu.visible)
        verify(e.canvas.activeFocus)
    }

    // ---- Linking and moving about with the keyboard -----------------------

    // Ctrl+L links the selected node: Tab and the arrows choose the target,
    // shown with the hover's glow and named to screen readers; Enter links,
    // one step to undo; Escape cancels.
    function test_linkFromTheKeyboard() {
        const e = openEditor(3)
        e.canvas.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        const source = nodeId(e, 0)
        compare(e.editor.selectedId, source)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        verify(e.editor.linking)
        verify(e.canvas.activeFocus)
        verify(e.canvas.Accessible.description.indexOf("Tab") >= 0, e.canvas.Accessible.description)
        keyClick(Qt.Key_Tab)
        compare(e.editor.linkTarget, nodeId(e, 1))
        keyClick(Qt.Key_Tab)
        compare(e.editor.linkTarget, nodeId(e, 2))
        keyClick(Qt.Key_Tab)
        compare(e.editor.linkTarget, nodeId(e, 1), "round the end, past the source")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        compare(e.editor.linkTarget, nodeId(e, 2))
        // The arrows step by place (the nodes lie in a row, 200 apart) and move nothing.
        keyClick(Qt.Key_Left)
        compare(e.editor.linkTarget, nodeId(e, 1))
        keyClick(Qt.Key_Up)
        compare(e.editor.linkTarget, nodeId(e, 1))
        keyClick(Qt.Key_Right)
        compare(e.editor.linkTarget, nodeId(e, 2))
        compare(fixture.mapInfo(e.id).nodes.map(n => n.x), [0, 200, 400])
        // The target glows as a node under the pointer does; the one before does not.
        const nodes = findChild(e.canvas, "canvasNodesAbove")
        tryVerify(() => nodes.lookOf(nodeId(e, 2)).glow === 1)
        tryVerify(() => nodes.lookOf(nodeId(e, 1)).glow === 0)
        compare(e.canvas.Accessible.description, "Länka från Tom nod till Tom nod: Enter länkar, Esc avbryter.")
        keyClick(Qt.Key_Return)
        verify(!e.editor.linking)
        compare(e.editor.selectedId, source)
        tryVerify(() => fixture.mapInfo(e.id).edges.length === 1)
        compare(fixture.mapInfo(e.id).edges[0], [source, nodeId(e, 2)])
        verify(e.editor.nodes.count === 3 && nodeView(e, 0).field === null, "Enter did not edit the node")
        // The same pair again: the window says they are linked, and one
        // undo still takes the link away.
        messages.clear()
        keyClick(Qt.Key_L, Qt.ControlModifier)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        compare(e.editor.linkTarget, nodeId(e, 2))
        keyClick(Qt.Key_Return)
        verify(!e.editor.linking)
        compare(messages.count, 1)
        compare(messages.signalArguments[0][0], "Noderna är redan länkade.")
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        tryVerify(() => fixture.mapInfo(e.id).edges.length === 0)

        // Escape cancels; Ctrl+L does nothing without one selected node.
        keyClick(Qt.Key_L, Qt.ControlModifier)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Escape)
        verify(!e.editor.linking)
        compare(e.editor.linkTarget, "")
        compare(e.editor.selectedId, source)
        compare(e.canvas.Accessible.description, "")
        keyClick(Qt.Key_Return)
        wait(50)
        compare(fixture.mapInfo(e.id).edges.length, 0)
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        verify(!e.editor.linking)
    }

    // F6 and Ctrl+Tab (with Shift the other way) go between the top bar's
    // first control and the canvas, also from a text being typed.
    function test_f6MovesBetweenTheTopBarAndTheCanvas_data() {
        return [
            { tag: "F6", key: Qt.Key_F6, modifiers: Qt.NoModifier },
            { tag: "Shift+F6", key: Qt.Key_F6, modifiers: Qt.ShiftModifier },
            { tag: "Ctrl+Tab", key: Qt.Key_Tab, modifiers: Qt.ControlModifier },
            { tag: "Ctrl+Shift+Tab", key: Qt.Key_Backtab, modifiers: Qt.ControlModifier | Qt.ShiftModifier },
        ]
    }
    function test_f6MovesBetweenTheTopBarAndTheCanvas(data) {
        const e = openEditor(2)
        const window = e.screen.Window.window
        e.canvas.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        const selected = e.editor.selectedId
        keyClick(data.key, data.modifiers)
        compare(window.activeFocusItem.objectName, "backButton")
        verify(window.activeFocusItem.visualFocus, "the focus shows")
        keyClick(data.key, data.modifiers)
        verify(e.canvas.activeFocus)
        compare(e.editor.selectedId, selected)
        // From another control of the bar, and from the find field.
        button(e, "addButton").forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key, data.modifiers)
        verify(e.canvas.activeFocus)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(findChild(e.screen, "findField").activeFocus)
        keyClick(data.key, data.modifiers)
        verify(e.canvas.activeFocus)
        // From a node's text: to the bar, and the editing ends.
        keyClick(Qt.Key_Return)
        const v = nodeView(e, 0)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        keyClick(data.key, data.modifiers)
        compare(window.activeFocusItem.objectName, "backButton")
        tryVerify(() => v.field === null)
        compare(fixture.mapInfo(e.id).nodes[0].text, "")
    }

    function test_tagAddedWithSpacesAndCapitals() {
        const e = openEditor(1)
        clickButton(e, "menuButton")
        const menu = findChild(e.screen, "editorMenu")
        tryVerify(() => menu.opened)
        mouseClick(findChild(menu.contentItem, "menu_tags"))
        const sheet = findChild(e.screen, "tagsSheet")
        tryVerify(() => sheet.opened)
        const field = findChild(sheet.contentItem, "tagField")
        tryVerify(() => field.activeFocus)
        field.text = "  Arbete  "
        keyClick(Qt.Key_Return)
        compare(sheet.working, ["arbete"])
        compare(field.text, "")
        // A tag the map has, whatever its case, is refused, and the sheet says so
        // until the text changes.
        const note = findChild(sheet.contentItem, "tagNote")
        verify(!note.visible)
        field.text = "arbete"
        mouseClick(findChild(sheet.contentItem, "addTagButton"))
        compare(sheet.working, ["arbete"])
        compare(field.text, "arbete")
        verify(note.visible)
        compare(note.text, "Taggen finns redan.")
        field.text = "ARBETE "
        verify(!note.visible)
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(sheet.working, ["arbete"])
        compare(note.text, "Taggen finns redan.")
        verify(note.y >= field.y + field.height, "under the field")
        field.text = ""
        verify(!note.visible)
        keyClick(Qt.Key_Return)
        verify(!note.visible, "a blank field is no duplicate")
        mouseClick(findChild(sheet.contentItem, "tagsSave"))
        tryVerify(() => fixture.mapInfo(e.id).tags.join() === "arbete")
    }

    function test_cancelledTagsChangeNothing() {
        const e = openEditor(1)
        e.editor.setTags(["a", "b"])
        e.screen._manageTags()
        const sheet = findChild(e.screen, "tagsSheet")
        tryVerify(() => sheet.opened)
        compare(sheet.working, ["a", "b"])
        sheet.working = []
        mouseClick(findChild(sheet.contentItem, "tagsCancel"))
        tryVerify(() => !sheet.visible)
        compare(e.editor.tags, ["a", "b"])
    }

    function test_renameTrimsAndIgnoresBlank() {
        const e = openEditor(1)
        mouseClick(findChild(e.screen, "titleButton"))
        const dialog = findChild(e.screen, "renameDialog")
        tryVerify(() => dialog.opened)
        const field = findChild(dialog.contentItem, "renameField")
        compare(field.text, "Karta")
        field.text = "  Veckoplan  "
        keyClick(Qt.Key_Return)
        tryVerify(() => !dialog.visible)
        compare(findChild(e.screen, "editorTitle").text, "Veckoplan")
        tryVerify(() => fixture.mapInfo(e.id).title === "Veckoplan")

        e.screen._renameMap()
        tryVerify(() => dialog.opened)
        findChild(dialog.contentItem, "renameField").text = "   "
        mouseClick(findChild(dialog.contentItem, "dialogAccept"))
        tryVerify(() => !dialog.visible)
        compare(e.editor.title, "Veckoplan")
    }

    function test_saveAsTemplateNamesItAfterTheMapWhenBlank() {
        const e = openEditor(2, "Min plan")
        e.screen._saveAsTemplate()
        const dialog = findChild(e.screen, "templateDialog")
        tryVerify(() => dialog.opened)
        const name = findChild(dialog.contentItem, "templateNameField")
        compare(name.text, "Min plan")
        name.text = "   "
        mouseClick(findChild(dialog.contentItem, "dialogAccept"))
        tryVerify(() => fixture.templateCount() === 1)
        compare(fixture.templateNames(), ["Min plan"])
        tryCompare(messages, "count", 1)
        compare(messages.signalArguments[0][0], "Sparad som template: Min plan")
    }

    // Enter in the editor's dialogs presses "Spara", once, also from a
    // one-line field; in the description it is a new line and in the tag
    // field it adds the tag. Escape and "Avbryt" leave everything.
    function test_enterInTheDialogs_data() {
        return [
            { tag: "rename: Enter in the field", dialog: "renameDialog", open: e => e.screen._renameMap(),
              act: (d, e) => { findChild(d.contentItem, "renameField").text = "Ny titel"; keyClick(Qt.Key_Return) },
              done: e => fixture.mapInfo(e.id).title === "Ny titel" },
            { tag: "rename: keypad Enter on Spara", dialog: "renameDialog", open: e => e.screen._renameMap(),
              act: (d, e) => { findChild(d.contentItem, "renameField").text = "Ny titel"
                               findChild(d.contentItem, "dialogAccept").forceActiveFocus(Qt.TabFocusReason)
                               keyClick(Qt.Key_Enter) },
              done: e => fixture.mapInfo(e.id).title === "Ny titel" },
            { tag: "rename: Enter on Avbryt", dialog: "renameDialog", open: e => e.screen._renameMap(),
              act: (d, e) => { findChild(d.contentItem, "renameField").text = "Ny titel"
                               keyClick(Qt.Key_Tab); keyClick(Qt.Key_Return) },
              done: null },
            { tag: "rename: Escape", dialog: "renameDialog", open: e => e.screen._renameMap(),
              act: (d, e) => { findChild(d.contentItem, "renameField").text = "Ny titel"; keyClick(Qt.Key_Escape) },
              done: null },
            { tag: "template: Enter in the name", dialog: "templateDialog", open: e => e.screen._saveAsTemplate(),
              act: (d, e) => keyClick(Qt.Key_Return),
              done: e => fixture.templateCount() === 1 },
            { tag: "template: Enter in the description is a new line", dialog: "templateDialog",
              open: e => e.screen._saveAsTemplate(),
              act: (d, e) => {
                  const description = findChild(d.contentItem, "templateDescriptionField")
                  description.forceActiveFocus()
                  keyClick(Qt.Key_A); keyClick(Qt.Key_Return); keyClick(Qt.Key_B)
                  compare(description.text, "a\nb")
                  verify(d.visible)
                  keyClick(Qt.Key_Escape)
              },
              done: null },
            { tag: "tags: Enter in the field adds, Enter elsewhere saves", dialog: "tagsSheet",
              open: e => e.screen._manageTags(),
              act: (d, e) => {
                  const field = findChild(d.contentItem, "tagField")
                  field.text = "resa"
                  keyClick(Qt.Key_Return)
                  compare(d.working, ["resa"])
                  verify(d.visible)
                  keyClick(Qt.Key_Enter)
                  verify(d.visible, "an empty field adds nothing and saves nothing")
                  compare(e.editor.tags, [])
                  findChild(d.contentItem, "tagsSave").forceActiveFocus(Qt.TabFocusReason)
                  keyClick(Qt.Key_Return)
              },
              done: e => fixture.mapInfo(e.id).tags.join() === "resa" },
            { tag: "tags: Enter on Avbryt", dialog: "tagsSheet", open: e => e.screen._manageTags(),
              act: (d, e) => {
                  d.working = ["bort"]
                  findChild(d.contentItem, "tagsCancel").forceActiveFocus(Qt.TabFocusReason)
                  keyClick(Qt.Key_Return)
              },
              done: null },
        ]
    }
    function test_enterInTheDialogs(data) {
        const e = openEditor(2)
        const before = fixture.mapInfo(e.id)
        const dialog = findChild(e.screen, data.dialog)
        const accepted = createTemporaryObject(acceptedSpy, testCase,
                                               { target: dialog, signalName: data.dialog === "tagsSheet" ? "finished" : "accepted" })
        data.open(e)
        tryVerify(() => dialog.opened)
        data.act(dialog, e)
        tryVerify(() => !dialog.visible)
        if (data.done) {
            tryVerify(() => data.done(e))
            if (data.dialog !== "tagsSheet")
                compare(accepted.count, 1, "once")
        } else {
            // Time for a save that should not come.
            wait(100)
            compare(fixture.mapInfo(e.id).title, before.title)
            compare(fixture.mapInfo(e.id).tags, before.tags)
            compare(fixture.templateCount(), 0)
            if (data.dialog !== "tagsSheet")
                compare(accepted.count, 0)
        }
        if (data.dialog === "tagsSheet")
            compare(accepted.count, 1)
    }

    function test_saveAsTemplateOnAnEmptyMapOnlySaysSo() {
        const e = openEditor(0)
        e.screen._saveAsTemplate()
        compare(messages.count, 1)
        compare(messages.signalArguments[0][0], "Lägg till noder först.")
        verify(!findChild(e.screen, "templateDialog").visible)
        compare(fixture.templateCount(), 0)
    }

    function test_leavingSavesOnce() {
        const e = openEditor(1)
        const before = fixture.mapInfo(e.id).updatedAt
        wait(5)
        e.stack.pop(StackView.Immediate)
        tryVerify(() => fixture.mapInfo(e.id).updatedAt > before)
    }

    // A 140 × 64 node has room for two lines of 13 px text at 1.35 a line.
    function test_nodeTextShowsTheLinesThatFit_data() {
        return [
            { tag: "two lines", text: "Första\nAndra", lines: 2, cut: false },
            { tag: "wrapped", text: "Ring leverantören", lines: 2, cut: false },
            { tag: "wrapped past the box", text: "Ring leverantören om offert", lines: 2, cut: true },
            { tag: "one line", text: "Idé", lines: 1, cut: false },
            { tag: "too long", text: "Ett\nTvå\nTre\nFyra", lines: 2, cut: true },
        ]
    }
    function test_nodeTextShowsTheLinesThatFit(data) {
        const e = openEditor(1)
        const id = nodeId(e, 0)
        e.editor.setNodeText(id, data.text)
        // As the canvas draws it, and as the node's own view shows it once selected.
        const drawn = findChild(e.canvas, "canvasNodes").labelInfo(id)
        compare(drawn.lines.length, data.lines)
        compare(drawn.cut, data.cut)
        if (data.cut)
            verify(drawn.lines[drawn.lines.length - 1].endsWith("…"), drawn.lines)
        // Selected, the node keeps the same lines: the canvas draws its text
        // either way, and its own view draws none.
        e.editor.tapNode(id)
        const v = nodeView(e, 0)
        verify(v)
        compare(findChild(v, "nodeLabel"), null)
        compare(findChild(e.canvas, "canvasNodes").labelInfo(id), drawn)
    }

    // Pixels of `image` and `other` inside `rect` that differ.
    function differingPixels(image, other, rect) {
        let n = 0
        for (let y = rect.y; y < rect.y + rect.height; ++y)
            for (let x = rect.x; x < rect.x + rect.width; ++x)
                if (!Qt.colorEqual(image.pixel(x, y), other.pixel(x, y)))
                    ++n
        return n
    }

    function test_editingLeavesTheTextWhereItWas_data() {
        return [
            { tag: "two lines", text: "Första\nAndra" },
            { tag: "wrapped", text: "Ring leverantören om offert" },
            { tag: "more than fit", text: "Ett två tre fyra fem sex sju åtta nio tio" },
        ]
    }
    function test_editingLeavesTheTextWhereItWas(data) {
        const e = openEditor(1)
        e.editor.setNodeText(nodeId(e, 0), data.text)
        e.editor.tapNode(nodeId(e, 0))
        const v = nodeView(e, 0)
        wait(300) // the selection's border and glow have settled
        const inner = Qt.rect(10 + 14, 10 + 10, v.nodeW - 28, v.nodeH - 20)
        const label = grabImage(v)
        // Editing starts with the cursor at the end: no scrolling yet.
        const at = findChild(v, "nodeBody").mapFromItem(v, v.width / 2, v.height / 2)
        mouseClick(findChild(v, "nodeBody"), at.x, at.y)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        v.field.cursorPosition = 0
        v.field.cursorVisible = false
        wait(50)
        const field = grabImage(v)
        if (data.tag === "more than fit") {
            // The label's last line ends in "…" where the field goes on.
            verify(differingPixels(label, field, Qt.rect(inner.x, inner.y, inner.width, inner.height / 2)) === 0,
                   "the first line stays in place")
        } else {
            compare(differingPixels(label, field, inner), 0)
        }
    }

    function test_typedTextStaysInSight() {
        const e = openEditor(1)
        const v = clickNode(e, 0)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        const area = findChild(v, "nodeFieldArea")
        for (let line = 0; line < 8; ++line) {
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            if (line < 7)
                keyClick(Qt.Key_Return)
            const r = v.field.cursorRectangle
            verify(r.y >= area.contentY - 0.5, "cursor above the box on line " + line)
            verify(r.y + r.height <= area.contentY + area.height + 0.5, "cursor below the box on line " + line)
        }
        verify(area.contentY > 0, "the field scrolled")
        // Back to the first line: the field scrolls up again.
        v.field.cursorPosition = 0
        tryVerify(() => area.contentY < 1, 1000, "scrolled back to the top: " + area.contentY)
    }

    function test_aTapOnTheMarginOnlySelectsATapOnTheTextEdits() {
        const e = openEditor(1)
        const margin = nodePoint(e, 0, 0, 0.5)
        mouseClick(e.canvas, margin.x + 5, margin.y)
        const v = nodeView(e, 0)
        verify(v)
        compare(e.editor.selectedId, v.nodeId)
        compare(v.field, null)
        const body = findChild(v, "nodeBody")
        mouseClick(body, 5, body.height / 2)
        compare(v.field, null)
        mouseClick(body, body.width / 2, body.height / 2)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        // On a node not selected, a tap on the text selects and edits at once.
        mouseClick(e.canvas, 20, e.canvas.height - 20)
        tryVerify(() => nodeView(e, 0) === null)
        const text = nodePoint(e, 0, 0.5, 0.5)
        mouseClick(e.canvas, text.x, text.y)
        const w = nodeView(e, 0)
        verify(w)
        tryVerify(() => w.field !== null && w.field.activeFocus)
    }

    function test_aClickOnTheTopBarEndsTheEditing() {
        const e = openEditor(1)
        const v = clickNode(e, 0)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        const bar = findChild(e.screen, "editorTopBar")
        mouseClick(bar, 4, 4)
        tryVerify(() => v.field === null)
        compare(e.editor.selectedId, v.nodeId)
    }

    function test_tagsSheetKeepsItsButtonsOnScreen_data() {
        return [
            { tag: "none", present: 0, typed: 0 },
            { tag: "a dozen on the map", present: 12, typed: 0 },
            { tag: "twenty typed", present: 0, typed: 20 },
            { tag: "sixty", present: 40, typed: 20 },
        ]
    }
    function test_tagsSheetKeepsItsButtonsOnScreen(data) {
        const e = openEditor(1)
        const tags = []
        for (let i = 0; i < data.present; ++i)
            tags.push("befintlig tagg " + i)
        e.editor.setTags(tags)
        e.screen._manageTags()
        const sheet = findChild(e.screen, "tagsSheet")
        tryVerify(() => sheet.opened)
        const field = findChild(sheet.contentItem, "tagField")
        for (let i = 0; i < data.typed; ++i) {
            field.text = "ny tagg nummer " + i
            keyClick(Qt.Key_Return)
        }
        compare(sheet.working.length, data.present + data.typed)
        wait(400) // the sheet has settled at its new height
        const window = testCase.parent
        for (const name of ["tagsCancel", "tagsSave", "tagField"]) {
            const item = findChild(sheet.contentItem, name)
            const top = item.mapToItem(window, 0, 0).y
            verify(top >= 0 && top + item.height <= window.height,
                   name + " is off screen: " + top + " + " + item.height)
        }
        verify(sheet.y >= window.height * 0.1 - 1, "the sheet stays within its height")
        const chips = findChild(sheet.contentItem, "tagChipsView")
        if (data.present + data.typed > 30) {
            verify(chips.interactive, "the chips scroll")
            // The last one added is in view.
            tryVerify(() => chips.contentY + chips.height >= chips.contentHeight - 1)
        }
        mouseClick(findChild(sheet.contentItem, "tagsSave"))
        tryVerify(() => fixture.mapInfo(e.id).tags.length === data.present + data.typed)
    }

    function test_aNodeBeyondTheCanvasEdgeStaysReachable() {
        const e = openEditor(1)
        const id = nodeId(e, 0)
        // Its centre at (9000, 8600): past the 2000 margin around the 6000 canvas.
        e.editor.moveNode(id, 6000, 5600)
        // As far as the view goes, then back by the margin and a bit.
        e.canvas.panBy(-1e7, -1e7)
        e.canvas.panBy(1570, 1700)
        const nodes = findChild(e.canvas, "canvasNodes")
        tryCompare(nodes, "drawnNodes", 1)
        const centre = nodePoint(e, 0, 0.5, 0.5)
        verify(centre.x > 0 && centre.x < e.canvas.width && centre.y > 0 && centre.y < e.canvas.height,
               "the view can be panned to it: " + centre)
        mouseClick(e.canvas, nodePoint(e, 0, 0, 0.5).x + 4, centre.y)
        compare(e.editor.selectedId, id)
        verify(nodeView(e, 0) !== null, "the node has a view")
    }

    function test_keyboardCommands() {
        const e = openEditor(1)
        // The screen takes the keys the canvas leaves.
        tryVerify(() => e.screen.Window.activeFocusItem !== null && !e.screen._typing())
        const first = nodeId(e, 0)
        keyClick(Qt.Key_N, Qt.ControlModifier)
        compare(e.editor.nodes.count, 2)
        const added = e.editor.selectedId
        verify(added !== first)
        // The new node takes the keys: typing goes into its text, Escape
        // leaves the text and keeps the node selected.
        const addedView = nodeView(e, 1)
        tryVerify(() => addedView.field !== null && addedView.field.activeFocus)
        keyClick(Qt.Key_H)
        keyClick(Qt.Key_I)
        compare(e.editor.nodes.data(e.editor.nodes.index(1, 0), 258), "hi")
        keyClick(Qt.Key_Escape)
        tryVerify(() => addedView.field === null)
        compare(e.editor.selectedId, added)
        const x = () => e.editor.nodes.data(e.editor.nodes.index(1, 0), 259)
        const x0 = x()
        keyClick(Qt.Key_Right)
        fuzzyCompare(x(), x0 + 40, 1e-9)
        keyClick(Qt.Key_Left, Qt.ShiftModifier)
        fuzzyCompare(x(), x0 + 32, 1e-9)
        // Each arrow is a step of its own.
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        fuzzyCompare(x(), x0 + 40, 1e-9)
        keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
        fuzzyCompare(x(), x0 + 32, 1e-9)
        keyClick(Qt.Key_Delete)
        compare(e.editor.nodes.count, 1)
        compare(e.editor.selectedId, "")
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(e.editor.nodes.count, 2)
        keyClick(Qt.Key_Y, Qt.ControlModifier)
        compare(e.editor.nodes.count, 1)
        keyClick(Qt.Key_Z, Qt.ControlModifier)

        // Escape leaves link mode first, then the selection.
        e.editor.tapNode(first)
        e.editor.toggleLinkMode()
        keyClick(Qt.Key_Escape)
        verify(!e.editor.linking)
        compare(e.editor.selectedId, first)
        keyClick(Qt.Key_Escape)
        compare(e.editor.selectedId, "")

        // Enter edits the selected node; keys then belong to the text.
        e.editor.tapNode(first)
        keyClick(Qt.Key_Return)
        const v = nodeView(e, 0)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        keyClick(Qt.Key_Q)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Delete)
        keyClick(Qt.Key_N, Qt.ControlModifier)
        compare(e.editor.nodes.count, 2)
        compare(e.editor.selectedId, first)
        mouseClick(e.canvas, 20, e.canvas.height - 20)
        tryVerify(() => v.field === null)

        // The view: zoom about the middle, back to zoom 1 at the origin.
        tryVerify(() => e.screen.Window.activeFocusItem !== null && !e.screen._typing())
        keyClick(Qt.Key_Equal, Qt.ControlModifier)
        fuzzyCompare(e.canvas.zoom, 1.25, 1e-9)
        keyClick(Qt.Key_Minus, Qt.ControlModifier)
        keyClick(Qt.Key_Minus, Qt.ControlModifier)
        fuzzyCompare(e.canvas.zoom, 0.8, 1e-9)
        e.canvas.panBy(300, 100)
        keyClick(Qt.Key_0, Qt.ControlModifier)
        compare(e.canvas.zoom, 1)
        const origin = e.canvas.toCanvas(Qt.point(e.canvas.width / 2, e.canvas.height / 2))
        fuzzyCompare(origin.x, MapCanvas.centre, 0.5)
        fuzzyCompare(origin.y, MapCanvas.centre, 0.5)
    }

    // Shift-click and the rectangle select several; they move, copy, paste,
    // duplicate and go together, and the view fits them.
    function test_manyNodesAtOnce() {
        const e = openEditor(3)
        tryVerify(() => e.screen.Window.activeFocusItem !== null && !e.screen._typing())
        const nodes = findChild(e.canvas, "canvasNodes")
        for (const i of [0, 2]) {
            const at = nodePoint(e, i, 0.1, 0.5)
            mouseClick(e.canvas, at.x, at.y, Qt.LeftButton, Qt.ShiftModifier)
        }
        compare(e.editor.selectedIds, [nodeId(e, 0), nodeId(e, 2)])
        // Every selected node looks selected; handles only for a single one.
        tryVerify(() => nodes.lookOf(nodeId(e, 0)).borderWidth === 1.6 && nodes.lookOf(nodeId(e, 2)).borderWidth === 1.6)
        compare(nodeView(e, 0), null)
        compare(nodeView(e, 2), null)

        // A drag of one moves both.
        const x = i => e.editor.nodes.data(e.editor.nodes.index(i, 0), 259)
        const x0 = x(0), x1 = x(1), x2 = x(2)
        const from = nodePoint(e, 0, 0.1, 0.5)
        mousePress(e.canvas, from.x, from.y)
        for (let k = 1; k <= 5; ++k)
            mouseMove(e.canvas, from.x + 4 * k, from.y)
        mouseRelease(e.canvas, from.x + 20, from.y)
        tryVerify(() => x(0) === x0 + 20)
        compare(x(2), x2 + 20)
        compare(x(1), x1)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(x(0), x0)
        compare(x(2), x2)

        // Shift+drag on the empty canvas draws the rectangle; a plain drag still pans.
        const a = nodePoint(e, 0, -0.2, -0.5), b = nodePoint(e, 1, 0.5, 1.5)
        const band = findChild(e.canvas, "selectionBand")
        mousePress(e.canvas, a.x, a.y, Qt.LeftButton, Qt.ShiftModifier)
        for (let k = 1; k <= 5; ++k)
            mouseMove(e.canvas, a.x + (b.x - a.x) * k / 5, a.y + (b.y - a.y) * k / 5, -1, Qt.LeftButton, Qt.ShiftModifier)
        verify(band.visible)
        mouseRelease(e.canvas, b.x, b.y, Qt.LeftButton, Qt.ShiftModifier)
        verify(!band.visible)
        compare(e.editor.selectedIds, [nodeId(e, 0), nodeId(e, 1)])

        keyClick(Qt.Key_Escape)
        e.editor.toggleNode(nodeId(e, 0))
        e.editor.toggleNode(nodeId(e, 2))


        // Copy, paste, duplicate, cut.
        keyClick(Qt.Key_C, Qt.ControlModifier)
        keyClick(Qt.Key_V, Qt.ControlModifier)
        compare(e.editor.nodes.count, 5)
        compare(e.editor.selectionCount, 2)
        keyClick(Qt.Key_D, Qt.ControlModifier)
        compare(e.editor.nodes.count, 7)
        fuzzyCompare(x(5), x(3) + 24, 1e-9)
        keyClick(Qt.Key_X, Qt.ControlModifier)
        compare(e.editor.nodes.count, 5)
        keyClick(Qt.Key_V, Qt.ControlModifier)
        compare(e.editor.nodes.count, 7)
        keyClick(Qt.Key_Delete)
        compare(e.editor.nodes.count, 5)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        compare(e.editor.selectionCount, 5)
        keyClick(Qt.Key_Escape)
        compare(e.editor.selectionCount, 0)

        // Ctrl+1 shows every node, with its margin.
        e.canvas.zoomAbout(Qt.point(0, 0), 3)
        keyClick(Qt.Key_1, Qt.ControlModifier)
        tryVerify(() => {
            for (let i = 0; i < e.editor.nodes.count; ++i)
                for (const f of [[0, 0], [1, 1]]) {
                    const p = nodePoint(e, i, f[0], f[1])
                    if (p.x < 47 || p.y < 47 || p.x > e.canvas.width - 47 || p.y > e.canvas.height - 47)
                        return false
                }
            return true
        })
    }

    // Ctrl+F finds in node texts; Enter and F3 walk the matches; Escape closes.
    function test_findInTheMap() {
        const e = openEditor(3)
        tryVerify(() => e.screen.Window.activeFocusItem !== null && !e.screen._typing())
        e.editor.setNodeText(nodeId(e, 0), "Budget")
        e.editor.setNodeText(nodeId(e, 1), "Plan")
        e.editor.setNodeText(nodeId(e, 2), "Årsbudget")
        const bar = findChild(e.screen, "findBar"), field = findChild(e.screen, "findField")
        const count = findChild(e.screen, "findCount")
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(bar.visible)
        tryVerify(() => field.activeFocus)
        for (const k of [Qt.Key_B, Qt.Key_U, Qt.Key_D])
            keyClick(k)
        compare(e.editor.findMatches, [nodeId(e, 0), nodeId(e, 2)])
        compare(count.text, "1 av 2")
        const nodes = findChild(e.canvas, "canvasNodes")
        tryVerify(() => Qt.colorEqual(nodes.lookOf(nodeId(e, 2)).borderColor, Theme.colors.tertiary))
        keyClick(Qt.Key_Return)
        compare(e.editor.selectedId, nodeId(e, 0))
        keyClick(Qt.Key_F3)
        compare(e.editor.selectedId, nodeId(e, 2))
        compare(count.text, "2 av 2")
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        compare(e.editor.selectedId, nodeId(e, 0))
        keyClick(Qt.Key_X)
        compare(count.text, "Inga träffar")
        keyClick(Qt.Key_Escape)
        verify(!bar.visible)
        compare(e.editor.findText, "")
        // The keys are the canvas's again.
        tryVerify(() => !e.screen._typing())
        keyClick(Qt.Key_A, Qt.ControlModifier)
        compare(e.editor.selectionCount, 3)
    }

    // The canvas draws the selected node too, fading into its selected look
    // and back out of it; only its handles and field are a view of its own.
    function test_selectionFadesInAndOut() {
        const e = openEditor(2)
        const nodes = findChild(e.canvas, "canvasNodes")
        const id = nodeId(e, 1)
        e.editor.tapNode(id)
        verify(nodeView(e, 1))
        compare(nodeView(e, 0), null)
        tryVerify(() => nodes.lookOf(id).borderWidth === 1.6)
        tryVerify(() => Qt.colorEqual(nodes.lookOf(id).borderColor, Theme.colors.primary))
        compare(nodes.lookOf(id).selectedGlow, 1)
        e.editor.tapCanvas()
        tryVerify(() => nodes.lookOf(id).borderWidth === 1.1)
        tryVerify(() => Qt.colorEqual(nodes.lookOf(id).borderColor, Theme.colors.outline))
        compare(nodes.lookOf(id).selectedGlow, 0)
    }

    function test_undoOfADragIsOneStep() {
        const e = openEditor(1)
        const cx = e.canvas.width / 2, cy = e.canvas.height / 2
        for (const dx of [30, 60]) {
            mousePress(e.canvas, cx + dx - 30, cy)
            for (let i = 1; i <= 6; ++i)
                mouseMove(e.canvas, cx + dx - 30 + 5 * i, cy)
            mouseRelease(e.canvas, cx + dx, cy)
        }
        // Only a selected node has a view of its own: read the map.
        const x = () => e.editor.nodes.data(e.editor.nodes.index(0, 0), 259)
        tryVerify(() => x() === 60)
        e.editor.undo()
        compare(x(), 30)
        e.editor.undo()
        compare(x(), 0)
        verify(!e.editor.canUndo)
    }

    function test_theFieldHasTheRightClickMenu() {
        const e = openEditor(1)
        const v = clickNode(e, 0)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        keyClick(Qt.Key_A)
        mouseClick(v.field, v.field.width / 2, v.field.height / 2, Qt.RightButton)
        const menu = findChild(v.field, "nodeContextMenu")
        tryVerify(() => menu.opened)
        verify(v.field !== null, "the field stays while the menu is open")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !menu.visible)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        compare(e.editor.selectedId, v.nodeId)
    }

    function test_exportFromTheMenu_data() {
        return [ { tag: "png", kind: "png" }, { tag: "svg", kind: "svg" }, { tag: "canvas", kind: "canvas" } ]
    }
    function test_exportFromTheMenu(data) {
        const e = openEditor(2, "Min plan")
        clickButton(e, "menuButton")
        const menu = findChild(e.screen, "editorMenu")
        tryVerify(() => menu.opened)
        mouseClick(findChild(menu.contentItem, "menu_" + data.kind))
        const dialog = findChild(e.screen, "exportDialog")
        tryVerify(() => dialog.visible)
        verify(dialog.selectedFile.toString().endsWith("/Min plan." + data.kind)
               || dialog.selectedFile.toString().endsWith("/Min%20plan." + data.kind), dialog.selectedFile)
        dialog.reject()
        const before = fixture.mapInfo(e.id)
        // What the dialog's acceptance runs: a written file, or the reason in the snackbar.
        const target = "file://" + fixture.tempPath("export." + data.kind)
        e.screen._write(data.kind, target)
        tryCompare(messages, "count", 1)
        compare(messages.signalArguments[0][0], "Exporterad: export." + data.kind)
        verify(fixture.fileSize(target) > 0)
        e.screen._write(data.kind, "file:///no/such/folder/x." + data.kind)
        tryCompare(messages, "count", 2)
        verify(messages.signalArguments[1][0].length > 0)
        verify(!messages.signalArguments[1][0].startsWith("Exporterad"))
        compare(fixture.mapInfo(e.id), before)
    }

    // The export runs beside the window: the snackbar's action cancels it and
    // no file is left; while it runs, a second export waits.
    function test_exportShowsProgressAndCancels() {
        const e = openEditor(2000, "Stor")
        const busy = createTemporaryObject(busySpy, testCase)
        const target = "file://" + fixture.tempPath("stor.png")
        e.screen._write("png", target)
        const exporter = findChild(e.screen, "exporter")
        verify(exporter.busy)
        tryVerify(() => busy.count > 0)
        verify(busy.signalArguments[0][0].startsWith("Exporterar…"), busy.signalArguments[0][0])
        compare(busy.signalArguments[0][1], "Avbryt")
        e.screen._write("svg", "file://" + fixture.tempPath("andra.svg"))
        tryCompare(messages, "count", 1)
        compare(messages.signalArguments[0][0], "Vänta tills exporten som pågår är klar.")
        Messages.actionTriggered()
        tryCompare(messages, "count", 2, 20000)
        compare(messages.signalArguments[1][0], "Exporten avbröts. Ingen fil skrevs.")
        verify(!exporter.busy)
        compare(fixture.fileSize(target), -1)
        compare(fixture.fileSize("file://" + fixture.tempPath("andra.svg")), -1)
    }

    // Tab and Shift+Tab walk the selection through the nodes in the map's
    // order while no text is being edited; past the last the keys leave the
    // canvas for the controls around it.
    function test_tabWalksTheNodes() {
        const e = openEditor(3)
        const window = e.screen.Window.window
        e.canvas.forceActiveFocus()
        for (let i = 0; i < 3; ++i) {
            keyClick(Qt.Key_Tab)
            compare(e.editor.selectedId, nodeId(e, i))
            verify(e.canvas.activeFocus)
        }
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(e.editor.selectedId, nodeId(e, 1))
        // Editing a node's text, Tab is the field's.
        keyClick(Qt.Key_Return)
        const v = nodeView(e, 1)
        tryVerify(() => v.field !== null && v.field.activeFocus)
        keyClick(Qt.Key_Tab)
        compare(e.editor.selectedId, nodeId(e, 1))
        keyClick(Qt.Key_Escape)
        e.canvas.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        compare(e.editor.selectedId, nodeId(e, 2))
        keyClick(Qt.Key_Tab)
        compare(e.editor.selectedIds.length, 0)
        verify(!e.canvas.activeFocus, "past the last node the focus moves on")
        compare(window.activeFocusItem.objectName, "backButton")
    }

    // Enter in the export dialog's name field saves, as its button would,
    // once, under the typed name.
    function test_enterInTheExportDialogsNameSaves() {
        const e = openEditor(2, "Min plan")
        const marker = fixture.writeTemp("tidigare.png", "x")
        const folder = marker.toString().replace(/\/tidigare\.png$/, "")
        FileDialogMemory.remember("export", marker)
        e.screen._export("png")
        const dialog = findChild(e.screen, "exportDialog")
        tryVerify(() => dialog.visible)
        const chosen = createTemporaryObject(acceptedSpy, testCase, { target: dialog, signalName: "chosen" })
        const field = dialog.nameField()
        field.forceActiveFocus()
        field.selectAll()
        for (const c of "Resa")
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryCompare(messages, "count", 1, 20000)
        compare(messages.signalArguments[0][0], "Exporterad: Resa.png")
        verify(fixture.fileSize(folder + "/Resa.png") > 0)
        compare(chosen.count, 1)
        verify(!dialog.visible)
    }

    // The export dialog starts where the last export went, keeps the typed
    // name as the folder changes, and takes a typed path.
    function test_exportDialogFolderNameAndPath() {
        const e = openEditor(2, "Min plan")
        const marker = fixture.writeTemp("tidigare.png", "x")
        const folder = marker.toString().replace(/\/tidigare\.png$/, "")
        FileDialogMemory.remember("export", marker)
        e.screen._export("png")
        const dialog = findChild(e.screen, "exportDialog")
        tryVerify(() => dialog.visible)
        compare(dialog.currentFolder.toString(), folder)
        verify(dialog.quickDialog !== null, "offscreen, Qt Quick's own dialog shows")
        compare(dialog.quickDialog.currentFolder.toString(), folder)
        compare(dialog.quickDialog.palette.window, Theme.colors.surface)
        const field = dialog.nameField()
        verify(field !== null)
        compare(field.text, "Min plan.png")

        field.forceActiveFocus()
        field.selectAll()
        for (const c of "Resa")
            keyClick(c)
        compare(field.text, "Resa")
        const parentFolder = folder.replace(/\/[^\/]+$/, "")
        dialog.quickDialog.currentFolder = parentFolder
        compare(field.text, "Resa")
        compare(dialog.quickDialog.selectedFile.toString(), parentFolder + "/Resa.png")

        // A whole path, typed: the file goes there, with its suffix added.
        // (As the field's own typing would: Qt's dialog takes a typed "/"
        // for its path bar, which keyClick cannot get past.)
        const typed = fixture.tempPath("skrivet")
        field.text = typed
        field.textEdited()
        field.editingFinished()
        compare(field.text, typed)
        compare(dialog.quickDialog.selectedFile.toString(), folder + "/skrivet.png")
        dialog.accept()
        tryCompare(messages, "count", 1, 20000)
        compare(messages.signalArguments[0][0], "Exporterad: skrivet.png")
        verify(fixture.fileSize(folder + "/skrivet.png") > 0)
        // The next export starts in the folder of this one.
        compare(FileDialogMemory.folder("export").toString(), folder)
    }
}
