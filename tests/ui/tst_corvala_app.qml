// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import QtTest
import Corvala

// The window as the program shows it: a file from the command line, the
// title, quitting, and the help reached by key and from the drawer.
TestCase {
    id: testCase
    name: "CorvalaApp"
    when: windowShown

    Component {
        id: appComponent
        CorvalaApp {}
    }

    Component {
        id: editorComponent
        EditorScreen {}
    }

    SignalSpy { id: shown; target: Messages; signalName: "shown" }

    function init() {
        fixture.clear()
        shown.clear()
    }

    function makeApp(properties) {
        return createTemporaryObject(appComponent, testCase, properties ?? {})
    }

    function stackOf(app) { return findChild(app.contentItem, "stack") }

    function canvasFile(name) {
        return fixture.writeTemp(name, JSON.stringify({
            nodes: [ { id: "a", type: "text", x: 0, y: 0, width: 200, height: 80, text: "Packa" } ],
            edges: [] }))
    }

    // Opened in the editor, the map names the window; back in the gallery,
    // the program alone does.
    function test_fileArgumentOpensTheMapAndTitlesTheWindow() {
        const app = makeApp({ openFile: canvasFile("Resa.canvas") })
        const stack = stackOf(app)
        tryVerify(() => stack.depth === 2 && !stack.busy, 5000, "the imported map opens in the editor")
        compare(fixture.mapTitles(), ["Resa"])
        compare(app.title, "Resa — Corvala")
        stack.currentItem.editor.rename("Resa till Rom")
        tryCompare(app, "title", "Resa till Rom — Corvala")
        stack.pop()
        tryCompare(app, "title", "Corvala")
        app.close()
    }

    // In the whole window the popup layer always holds the drawer: a click
    // on a card still opens its map, unless it closes a popup over the card.
    function test_clickOnACardOpensItsMap_data() {
        return [
            { tag: "nothing open", drawerOpen: false, opens: true },
            { tag: "the drawer open", drawerOpen: true, opens: false },
        ]
    }
    function test_clickOnACardOpensItsMap(data) {
        fixture.addMap("Resa")
        const app = makeApp()
        const stack = stackOf(app)
        mouseClick(app.contentItem) // past the intro
        tryVerify(() => stack.currentItem && findChild(stack.currentItem, "mapGrid") && !stack.busy)
        const grid = findChild(stack.currentItem, "mapGrid")
        tryCompare(grid, "count", 1)
        grid.forceLayout()
        const card = grid.itemAtIndex(0).card
        if (data.drawerOpen) {
            const drawer = findChild(stack.currentItem, "appDrawer")
            drawer.open()
            tryCompare(drawer, "opened", true)
        }
        // On the card, right of where the drawer would be.
        const point = card.mapToItem(app.contentItem, card.width - 40, card.height / 2)
        verify(point.x > 320)
        mouseClick(app.contentItem, point.x, point.y)
        if (data.opens) {
            tryVerify(() => stack.depth === 2 && !stack.busy, 3000, "the map opens")
            compare(app.title, "Resa — Corvala")
        } else {
            wait(300)
            compare(stack.depth, 1)
        }
        app.close()
    }

    function test_badFileArgumentSaysWhy_data() {
        return [
            { tag: "not json", text: "{ inte json" },
            { tag: "missing", text: null },
        ]
    }

    function test_badFileArgumentSaysWhy(data) {
        const file = data.text === null ? "file:///no/such/dir/karta.canvas"
                                        : fixture.writeTemp("trasig.canvas", data.text)
        const app = makeApp({ openFile: file })
        tryCompare(shown, "count", 1, 5000)
        verify(shown.signalArguments[0][0].length > 0)
        const stack = stackOf(app)
        compare(stack.depth, 1)
        verify(stack.currentItem.importFile !== undefined, "the gallery, not the intro")
        compare(fixture.mapTitles().length, 0)
        app.close()
    }

    // Ctrl+Q and the window's close button leave the editor as its back
    // control does: a change still waiting for its timer is saved.
    function test_quittingSavesTheOpenMap_data() {
        return [ { tag: "Ctrl+Q", key: true }, { tag: "close", key: false } ]
    }

    function test_quittingSavesTheOpenMap(data) {
        const id = fixture.addMapWithNodes("Plan", 1)
        const app = makeApp()
        const stack = stackOf(app)
        stack.push(editorComponent, { mapId: id })
        tryVerify(() => stack.currentItem.editor && stack.currentItem.editor.hasMap)
        const editor = stack.currentItem.editor
        editor.saveDelay = 60000
        const node = fixture.mapInfo(id).nodes[0].id
        editor.setNodeText(node, "sparad vid avslut")
        verify(fixture.mapFileText(id).length > 0)
        verify(fixture.mapFileText(id).indexOf("sparad vid avslut") < 0)
        if (data.key) {
            app.requestActivate()
            keyClick(Qt.Key_Q, Qt.ControlModifier)
        } else {
            app.close()
        }
        tryVerify(() => !app.visible, 2000, "the window closed")
        tryVerify(() => fixture.mapFileText(id).indexOf("sparad vid avslut") >= 0, 3000, "written to the map's file")
    }

    function test_helpDialogs() {
        const app = makeApp()
        const about = findChild(app, "aboutDialog")
        const keys = findChild(app, "shortcutsDialog")
        keyClick(Qt.Key_F1)
        tryVerify(() => keys.opened)
        keys.close()
        tryVerify(() => !keys.visible)

        Help.showAbout()
        tryVerify(() => about.opened)
        compare(findChild(about, "aboutVersion").text, "Version " + Qt.application.version)
        verify(findChild(about, "aboutDataFolder").text.length > 0)
        mouseClick(findChild(about, "infoDialogClose"))
        tryVerify(() => !about.visible)

        // The keys scroll the shortcuts where the window is too low for them.
        app.height = 400
        keyClick(Qt.Key_F1)
        tryVerify(() => keys.opened)
        const scroller = findChild(keys, "infoDialogScroller")
        tryVerify(() => scroller.contentHeight > scroller.height)
        keyClick(Qt.Key_Down)
        compare(scroller.contentY, 40)
        keyClick(Qt.Key_End)
        compare(scroller.contentY, scroller.contentHeight - scroller.height)
        keyClick(Qt.Key_PageDown)
        compare(scroller.contentY, scroller.contentHeight - scroller.height)
        keyClick(Qt.Key_Home)
        compare(scroller.contentY, 0)
        verify(findChild(keys, "infoDialogClose").activeFocus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !keys.visible)

        // Enter closes either, its one button having the focus and showing it.
        for (const [dialog, open, key] of [[keys, () => keyClick(Qt.Key_F1), Qt.Key_Return],
                                           [about, () => Help.showAbout(), Qt.Key_Enter]]) {
            open()
            tryVerify(() => dialog.opened)
            const close = findChild(dialog, "infoDialogClose")
            verify(close.activeFocus)
            verify(findChild(close, "focusRing").visible)
            keyClick(key)
            tryVerify(() => !dialog.visible)
        }
        app.close()
    }
}
