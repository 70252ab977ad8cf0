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

    // Past the intro with a click, as a user gets past it; the gallery once it shows.
    function pastIntro(app) {
        const stack = stackOf(app)
        tryVerify(() => stack.currentItem && !stack.busy)
        if (stack.currentItem.loadingText !== undefined)
            mouseClick(stack.currentItem, 10, 10)
        tryVerify(() => stack.currentItem && stack.currentItem.importFiles !== undefined && !stack.busy, 3000,
                  "the gallery")
        return stack.currentItem
    }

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
        pastIntro(app)
        tryVerify(() => findChild(stack.currentItem, "mapGrid"))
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

    function badFile(name) { return fixture.writeTemp(name, "{ inte json") }

    // Files dragged onto the window from another program: JSON Canvas files
    // show the drop's highlight and are imported, each a new map; one opens
    // in the editor (from the editor too, its map saved first), several stay
    // in the gallery and are counted; a refused one is named with why.
    function test_droppedFilesAreImported_data() {
        return [
            { tag: "one file: opened", files: ["Resa.canvas"], titles: ["Resa"], opened: "Resa",
              message: "Importerad." },
            { tag: "one on the editor: opened in its place", files: ["Resa.canvas"], titles: ["Plan", "Resa"],
              opened: "Resa", message: "Importerad.", inEditor: true },
            { tag: "two files: both in the gallery", files: ["Resa.canvas", "Hem.json"], titles: ["Hem", "Resa"],
              opened: "", message: "2 maps importerades." },
            { tag: "a broken one among them: named", files: ["Resa.canvas", "trasig.canvas"], titles: ["Resa"],
              opened: "", failure: true,
              message: "1 av 2 filer importerades.\nKunde inte importera \"trasig.canvas\": Filen är inte en JSON Canvas-fil." },
            { tag: "a broken one on the editor: the editor stays", files: ["trasig.canvas"], titles: ["Plan"],
              opened: "Plan", failure: true, inEditor: true,
              message: "Kunde inte importera \"trasig.canvas\": Filen är inte en JSON Canvas-fil." },
        ]
    }
    function test_droppedFilesAreImported(data) {
        const planId = data.inEditor ? fixture.addMapWithNodes("Plan", 1) : ""
        const app = makeApp()
        const stack = stackOf(app)
        pastIntro(app)
        let planEditor = null
        if (data.inEditor) {
            stack.currentItem._open({ id: planId })
            tryVerify(() => stack.depth === 2 && !stack.busy && stack.currentItem.editor.hasMap)
            planEditor = stack.currentItem.editor
            planEditor.saveDelay = 60000
            planEditor.setNodeText(fixture.mapInfo(planId).nodes[0].id, "sparad före importen")
        }
        const urls = data.files.map(name => name.startsWith("trasig") ? badFile(name) : canvasFile(name))
        const highlight = findChild(app, "dropHighlight")
        verify(fixture.drag(app, "enter", 300, 300, urls))
        verify(fixture.drag(app, "move", 320, 310, urls))
        tryVerify(() => highlight.visible, 1000, "the highlight shows while the files are over the window")
        shown.clear()
        verify(fixture.drag(app, "drop", 320, 310, urls))
        verify(!highlight.visible)
        tryVerify(() => shown.count > 0 && shown.signalArguments[shown.count - 1][0] === data.message, 5000,
                  "the message: " + (shown.count > 0 ? shown.signalArguments[shown.count - 1][0] : "none"))
        compare(shown.signalArguments[shown.count - 1][1], data.failure === true)
        tryVerify(() => JSON.stringify(fixture.mapTitles().sort()) === JSON.stringify(data.titles), 3000)
        if (data.opened.length > 0) {
            tryVerify(() => !stack.busy && stack.currentItem.editor && stack.currentItem.editor.title === data.opened, 3000)
            // Back leads to the gallery, whatever was open before.
            compare(stack.depth, 2)
        } else {
            compare(stack.depth, 1)
        }
        if (data.inEditor && data.opened !== "Plan")
            verify(fixture.mapFileText(planId).indexOf("sparad före importen") >= 0, "the map left was saved")
        app.close()
    }

    // Only JSON Canvas files: anything else dragged over the window is
    // refused and shows no highlight.
    function test_otherFilesAreNotTaken() {
        const app = makeApp()
        const stack = stackOf(app)
        pastIntro(app)
        const text = fixture.writeTemp("anteckning.txt", "hej")
        verify(!fixture.drag(app, "enter", 300, 300, [text]))
        fixture.drag(app, "move", 310, 300, [text])
        verify(!findChild(app, "dropHighlight").visible)
        fixture.drag(app, "drop", 310, 300, [text])
        wait(200)
        compare(fixture.mapTitles().length, 0)
        // Dragged over and away again: the highlight goes with it.
        const canvas = canvasFile("Resa.canvas")
        verify(fixture.drag(app, "enter", 300, 300, [canvas]))
        fixture.drag(app, "move", 310, 300, [canvas])
        tryVerify(() => findChild(app, "dropHighlight").visible)
        fixture.drag(app, "leave", 0, 0, [])
        tryVerify(() => !findChild(app, "dropHighlight").visible)
        compare(fixture.mapTitles().length, 0)
        app.close()
    }

    // A later start of the program hands its file over: imported and opened
    // from wherever the window was, the intro included.
    function test_aLaterStartsFileOpens_data() {
        return [ { tag: "during the intro", intro: true }, { tag: "from the editor", intro: false } ]
    }
    function test_aLaterStartsFileOpens(data) {
        const planId = fixture.addMapWithNodes("Plan", 1)
        const app = makeApp()
        const stack = stackOf(app)
        if (!data.intro) {
            pastIntro(app)
            stack.currentItem._open({ id: planId })
            tryVerify(() => stack.depth === 2 && !stack.busy)
        } else {
            verify(stack.currentItem.importFiles === undefined, "the intro shows")
        }
        app.showRequested(canvasFile("Resa.canvas"))
        tryVerify(() => stack.depth === 2 && !stack.busy && stack.currentItem.editor.title === "Resa", 5000)
        compare(fixture.mapTitles().sort(), ["Plan", "Resa"])
        // Nothing to open: only shown, nothing changes.
        app.showRequested("")
        wait(50)
        compare(stack.currentItem.editor.title, "Resa")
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
