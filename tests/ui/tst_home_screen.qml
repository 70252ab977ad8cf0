// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import QtTest
import Corvala

TestCase {
    id: testCase
    name: "HomeScreen"
    width: 1000
    height: 700
    when: windowShown

    // The home screen at the root of a navigation stack, as in the window.
    Component {
        id: stackComponent
        StackView {
            width: testCase.width
            height: testCase.height
            initialItem: HomeScreen {}
        }
    }

    function init() {
        fixture.clear()
        AppState.showActive()
        AppState.setFilterTagValue(null)
    }

    function makeHome(width) {
        const stack = createTemporaryObject(stackComponent, testCase.parent)
        if (width)
            stack.width = width
        return stack
    }

    function grid(stack) { return findChild(stack.currentItem, "mapGrid") }

    function shownTitles(stack) {
        const g = grid(stack)
        g.forceLayout()
        const out = []
        for (let i = 0; i < g.count; ++i)
            out.push(g.itemAtIndex(i).title)
        return out
    }

    // The header's symbols are in the theme's icon colour, in either theme.
    function test_headerSymbolsInTheIconColour_data() {
        return [ { tag: "light", choice: AppState.Light }, { tag: "dark", choice: AppState.Dark } ]
    }
    function test_headerSymbolsInTheIconColour(data) {
        const choice = Theme.choice
        Theme.choice = data.choice
        try {
            const stack = makeHome()
            for (const name of ["menuButton", "searchButton"]) {
                const symbol = findChild(stack.currentItem, name).contentItem
                tryVerify(() => Qt.colorEqual(symbol.color, Theme.targetColor("onSurface")), 1000,
                          name + "'s symbol in " + symbol.color)
            }
        } finally {
            Theme.choice = choice
        }
    }

    function test_columns_data() {
        return [
            { tag: "560", w: 560, columns: 1 }, { tag: "561", w: 561, columns: 2 },
            { tag: "880", w: 880, columns: 2 }, { tag: "881", w: 881, columns: 3 },
            { tag: "1200", w: 1200, columns: 3 }, { tag: "1201", w: 1201, columns: 4 },
        ]
    }

    function test_columns(data) {
        const stack = makeHome(data.w + 48)
        tryCompare(grid(stack), "cellArea", data.w)
        compare(grid(stack).columns, data.columns)
    }

    function test_listsNewestFirstAndFollowsTheState() {
        fixture.addMap("Äldst")
        fixture.addMap("Mitten", ["a"])
        const stack = makeHome()
        tryCompare(grid(stack), "count", 2)
        compare(shownTitles(stack), ["Mitten", "Äldst"])
        fixture.addMap("Nyast")
        tryVerify(() => shownTitles(stack).join() === "Nyast,Mitten,Äldst")
    }

    function test_thumbnailsAreNotDrawnAgainWhenNothingChanged() {
        const id = fixture.addMap("Ett")
        fixture.addMap("Två")
        const stack = makeHome()
        tryCompare(grid(stack), "count", 2)
        grid(stack).forceLayout()
        const previews = [0, 1].map(i => findChild(grid(stack).itemAtIndex(i).card, "cardPreview"))
        tryVerify(() => previews.every(p => p.renderCount >= 1))
        wait(200) // the layout settles
        const drawn = previews.map(p => p.renderCount)
        // Notifications that change no map rebuild the gallery, not the pictures.
        AppState.setFilterTagValue(null)
        AppState.showActive()
        wait(200)
        compare(previews.map(p => p.renderCount), drawn)
        // A saved map is drawn again.
        fixture.touch(id)
        tryVerify(() => previews.some((p, i) => p.renderCount > drawn[i]))
        // A change of theme draws every thumbnail in the new colours, once.
        const before = previews.map(p => p.renderCount)
        Theme.choice = AppState.Light // as the window's binding does
        tryVerify(() => previews.every((p, i) => p.renderCount === before[i] + 1))
        wait(400) // the colour fade passes without further drawing
        verify(previews.every((p, i) => p.renderCount === before[i] + 1))
        Theme.choice = AppState.Dark
    }

    // The view makes a cell for every map scrolled into view; the cards are
    // lent to the cells and come back when a cell goes, so that scrolling
    // through many maps makes few cards. A cell in view shows its own map at
    // once; a cell in the row ahead may still show another until its turn.
    function test_cardsAreLentToTheCellsInView() {
        const ids = []
        for (let i = 0; i < 80; ++i)
            ids.push(fixture.addMap("Karta " + i, ["t" + (i % 7)]))
        const stack = makeHome()
        const g = grid(stack)
        tryCompare(g, "count", 80)
        const pool = findChild(stack.currentItem, "cardPool")
        const inView = cell => cell.y + cell.height > g.contentY && cell.y < g.contentY + g.height
        const matches = onlyInView => {
            g.forceLayout()
            let seen = 0
            const cards = new Set()
            for (let i = 0; i < g.count; ++i) {
                const cell = g.itemAtIndex(i)
                if (!cell || (onlyInView && !inView(cell)))
                    continue
                ++seen
                const card = cell.card
                if (!card || card.host !== cell || !card.visible || card.parent !== g.contentItem || cards.has(card))
                    return "cell " + i + " has no card of its own"
                cards.add(card)
                if (Math.abs(card.x - cell.x) > 0.5 || Math.abs(card.y - cell.y) > 0.5)
                    return "the card of cell " + i + " is at " + card.x + "," + card.y + ", not over it"
                if (card.title !== cell.title || card.map.id !== cell.map.id
                        || findChild(card, "cardTitle").text !== cell.title
                        || JSON.stringify(card.tags) !== JSON.stringify(cell.tags))
                    return "cell " + i + " (" + cell.title + ") shows " + card.title
            }
            return seen > 0 ? "" : "no cells"
        }
        compare(matches(true), "")
        tryCompare(pool, "waitingCount", 0)
        compare(matches(false), "")
        // Down and back, half a row at a time as a scroll goes, twice: the
        // second time the cards of the first are lent again. (A jump makes
        // cards for a whole screen at once, beyond what the pool keeps.)
        const step = g.cellHeight / 2
        const made = [pool.made]
        // A card waiting with its last map already reads as its cell's map.
        let waitingSeen = 0
        const spoken = () => {
            for (let i = 0; i < g.count; ++i) {
                const cell = g.itemAtIndex(i)
                if (!cell || !cell.card)
                    continue
                waitingSeen += cell.card.waiting ? 1 : 0
                if (!cell.card.Accessible.name.startsWith(cell.title + ", "))
                    return "cell " + i + " (" + cell.title + ") reads as " + cell.card.Accessible.name
                if (cell.card.Accessible.description.indexOf(cell.dateText) < 0)
                    return "cell " + i + " is described as " + cell.card.Accessible.description
            }
            return ""
        }
        for (let round = 0; round < 2; ++round) {
            for (let y = g.contentY; y < g.contentHeight - g.height; y += step) {
                g.contentY = y
                compare(matches(true), "", "at " + y)
                compare(spoken(), "", "at " + y)
                wait(0)
            }
            for (let y = g.contentY; y > g.originY; y -= step) {
                g.contentY = y
                compare(matches(true), "", "at " + y)
                wait(0)
            }
            made.push(pool.made)
        }
        verify(waitingSeen > 0, "some card waited")
        tryCompare(pool, "waitingCount", 0)
        compare(matches(false), "")
        // At rest the view keeps no row ahead each way, only the one extra
        // row any view keeps: a new list makes little more than the cells that show.
        const outside = () => {
            g.forceLayout()
            let n = 0
            for (let i = 0; i < g.count; ++i) {
                const cell = g.itemAtIndex(i)
                if (cell && !inView(cell))
                    ++n
            }
            return n
        }
        tryCompare(pool, "scrolling", false)
        tryVerify(() => outside() <= g.columns, 2000, outside() + " cells out of view at rest")
        verify(made[1] < 40, "made " + made[1] + " cards for 80 maps")
        verify(made[2] - made[1] <= g.columns, "made " + made + " cards")
        // A jump shows every card in view at once, the rows ahead soon after.
        g.positionViewAtEnd()
        compare(matches(true), "")
        tryCompare(pool, "waitingCount", 0)
        compare(matches(false), "")
        g.positionViewAtBeginning()
        compare(matches(true), "")
        // A card follows its map's changes while lent.
        fixture.touch(ids[79])
        tryVerify(() => g.itemAtIndex(0).title === "Karta 79 " && matches(true) === "")
        // The focused card scrolled out of view lets the keys go with its cell.
        verify(stack.currentItem.focusCard(0))
        const window = stack.currentItem.Window.window
        verify(window.activeFocusItem.isMapCard)
        g.positionViewAtEnd()
        g.forceLayout()
        wait(0)
        verify(!g.itemAtIndex(0))
        verify(!window.activeFocusItem || window.activeFocusItem.parent !== pool, "a card back in the pool has the keys")
        g.positionViewAtBeginning()
        compare(matches(true), "")
    }

    // Every card that is drawn, in reading order, against the cells the view
    // shows: a card left over a cell the view has let go of is drawn too.
    function drawnCards(stack) {
        const g = grid(stack)
        g.forceLayout()
        const drawn = []
        for (let i = 0; i < g.contentItem.children.length; ++i) {
            const item = g.contentItem.children[i]
            if (item.isMapCard && item.visible)
                drawn.push(item)
        }
        drawn.sort((a, b) => a.y - b.y || a.x - b.x)
        return drawn.map(card => card.title + "@" + card.x + "," + card.y + " " + card.width + "x" + card.height)
    }
    function expectedCards(stack) {
        const g = grid(stack)
        g.forceLayout()
        const out = []
        for (let i = 0; i < g.count; ++i) {
            const cell = g.itemAtIndex(i)
            if (cell) {
                const x = Math.round(cell.x), y = Math.round(cell.y)
                out.push(cell.title + "@" + x + "," + y + " " + (Math.round(cell.x + cell.width - 16) - x) + "x"
                         + (Math.round(cell.y + cell.height - 16) - y))
            }
        }
        return out
    }

    // Each change of the list leaves exactly the cards of the maps listed,
    // in their places, and nothing over the placeholder.
    function test_noCardIsLeftWhereItsMapWent_data() {
        return [
            { tag: "search matching none", change: h => h.search("zzzz"), titles: [] },
            { tag: "search matching one", change: h => h.search("beta"), titles: ["Beta"] },
            { tag: "search cleared", change: h => { h.search("zzzz"); h.settle(); h.search("") },
              titles: ["Gamma", "Beta", "Alfa"] },
            { tag: "search, then another", change: h => { h.search("zzzz"); h.settle(); h.search("al") },
              titles: ["Alfa"] },
            { tag: "tag filter", change: h => AppState.setFilterTagValue("jobb"), titles: ["Gamma", "Alfa"] },
            { tag: "tag filter off again",
              change: h => { AppState.setFilterTagValue("hem"); h.settle(); AppState.setFilterTagValue(null) },
              titles: ["Gamma", "Beta", "Alfa"] },
            { tag: "trash", change: h => h.press(1, "trashButton", true), titles: ["Gamma", "Alfa"] },
            { tag: "restore the last from the trash",
              change: h => { AppState.showTrash(); h.settle(); h.press(0, "restoreButton", false) }, titles: [] },
            { tag: "an edit moves a map first", change: h => fixture.touch(h.ids.Alfa), titles: ["Alfa ", "Gamma", "Beta"] },
            { tag: "narrower window", change: h => { h.search("zzzz"); h.settle(); h.search(""); h.settle(); h.stack.width = 700 },
              titles: ["Gamma", "Beta", "Alfa"] },
        ]
    }
    function test_noCardIsLeftWhereItsMapWent(data) {
        const ids = {}
        ids.Alfa = fixture.addMap("Alfa", ["jobb"])
        ids.Beta = fixture.addMap("Beta")
        ids.Gamma = fixture.addMap("Gamma", ["jobb", "hem"])
        ids.Delta = fixture.addMap("Delta", [], true)
        const stack = makeHome()
        const g = grid(stack)
        tryCompare(g, "count", 3)
        const bar = findChild(stack.currentItem, "searchBar")
        const h = {
            ids: ids, stack: stack,
            search: text => { bar.text = text },
            settle: () => { g.forceLayout(); wait(50) },
            // A card's button, pressed as a user would; a confirmation answered yes.
            press: (index, button, confirm) => {
                g.forceLayout()
                mouseClick(findChild(g.itemAtIndex(index).card, button))
                if (confirm) {
                    const dialog = findChild(stack.currentItem, "confirmDialog")
                    tryCompare(dialog, "opened", true)
                    mouseClick(findChild(dialog.contentItem, "confirmButton"))
                }
            },
        }
        data.change(h)
        tryVerify(() => shownTitles(stack).join("|") === data.titles.join("|"), 2000)
        tryVerify(() => JSON.stringify(drawnCards(stack)) === JSON.stringify(expectedCards(stack)), 2000,
                  "drawn " + drawnCards(stack).join(" | ") + "; listed " + expectedCards(stack).join(" | "))
    }

    // A card lent to another map never shows the picture of the one before,
    // even for the frames in which the new picture is being drawn.
    function test_aLentCardShowsNoPictureOfItsLastMap() {
        for (let i = 0; i < 60; ++i)
            fixture.addMapWithNodes("Karta " + i, 3 + i % 5)
        const stack = makeHome()
        const g = grid(stack)
        tryCompare(g, "count", 60)
        const pool = findChild(stack.currentItem, "cardPool")
        const window = stack.currentItem.Window.window
        let checked = 0
        const wrong = []
        // What each frame is about to draw.
        const check = () => {
            for (let i = 0; i < g.count; ++i) {
                const cell = g.itemAtIndex(i)
                if (!cell || !cell.card || cell.y + cell.height <= g.contentY || cell.y >= g.contentY + g.height)
                    continue
                const shown = findChild(cell.card, "cardPreview").shownMapId
                ++checked
                if (shown !== "" && shown !== cell.map.id)
                    wrong.push("cell " + i + " shows the picture of " + shown)
            }
        }
        window.beforeSynchronizing.connect(check)
        for (let y = g.contentY; y < g.contentHeight - g.height; y += g.cellHeight / 3) {
            g.contentY = y
            waitForRendering(g)
        }
        window.beforeSynchronizing.disconnect(check)
        compare(wrong, [])
        verify(checked > 0)
        tryCompare(pool, "waitingCount", 0)
    }

    Component {
        id: previewComponent
        // Its own inset: no card's picture of these maps is in the cache.
        MapPreview { width: 220; height: 120; inset: 13 }
    }

    // A card in the row ahead has its next map's thumbnail drawn before it
    // takes that map: it then shows it at once, and nothing is drawn twice.
    function test_aPreparedThumbnailIsShownAtOnce() {
        fixture.addMapWithNodes("Ett", 4)
        fixture.addMapWithNodes("Två", 5)
        const g = grid(makeHome())
        tryCompare(g, "count", 2)
        g.forceLayout()
        const maps = [g.itemAtIndex(0).map, g.itemAtIndex(1).map]
        const preview = createTemporaryObject(previewComponent, testCase, { map: maps[0] })
        tryCompare(preview, "shownMapId", maps[0].id)

        let drawn = preview.renderCount
        preview.prepare(maps[1])
        verify(!preview.prepared)
        tryVerify(() => preview.prepared)
        compare(preview.shownMapId, maps[0].id, "preparing shows nothing new")
        preview.map = maps[1]
        verify(waitForItemPolished(preview))
        compare(preview.shownMapId, maps[1].id)
        compare(preview.renderCount, drawn + 1)

        // Given the map right after asking for it (its picture perhaps still
        // being drawn): shown, and drawn once.
        const other = createTemporaryObject(previewComponent, testCase, { map: maps[1], inset: 15 })
        tryCompare(other, "renderCount", 1)
        other.prepare(maps[0])
        other.map = maps[0]
        tryCompare(other, "shownMapId", maps[0].id)
        verify(other.prepared)
        compare(other.renderCount, 2, "its first map's picture and the prepared one")
    }

    // A saved edit is a new object of the same map: the card keeps the map's
    // picture until the new one is drawn rather than showing none; another
    // map's card shows none of the old picture meanwhile.
    function test_aSavedEditKeepsThePictureUntilTheNewOne() {
        const id = fixture.addMapWithNodes("Ett", 4)
        fixture.addMapWithNodes("Två", 5)
        const g = grid(makeHome())
        tryCompare(g, "count", 2)
        const cells = () => { g.forceLayout(); return [g.itemAtIndex(0), g.itemAtIndex(1)] }
        const mapOf = wanted => cells().find(c => wanted(c.map.id)).map
        const preview = createTemporaryObject(previewComponent, testCase, { map: mapOf(m => m === id) })
        tryCompare(preview, "shownMapId", id)
        const drawn = preview.renderCount

        fixture.saveEdited(id)
        tryVerify(() => cells().some(c => c.title === "Ett "))
        preview.map = mapOf(m => m === id)
        compare(preview.shownMapId, id, "the old picture stays")
        tryCompare(preview, "renderCount", drawn + 1)
        verify(waitForItemPolished(preview))
        compare(preview.shownMapId, id)

        const other = mapOf(m => m !== id)
        preview.map = other
        compare(preview.shownMapId, "", "none of the other map's picture")
        tryCompare(preview, "shownMapId", other.id)
    }

    function test_emptyHomeAndEmptyTrash() {
        const stack = makeHome()
        tryVerify(() => findChild(stack.currentItem, "emptyHome").visible)
        verify(findChild(stack.currentItem, "newMapButton").visible)
        AppState.showTrash()
        tryVerify(() => findChild(stack.currentItem, "emptyTrash").visible)
        verify(!findChild(stack.currentItem, "emptyHome").visible)
        verify(!findChild(stack.currentItem, "newMapButton").visible)
    }

    function test_trashHeaderTexts() {
        fixture.addMap("Kvar")
        fixture.addMap("Ett", [], true)
        const stack = makeHome()
        AppState.showTrash()
        const count = () => findChild(grid(stack).headerItem, "trashCount")
        tryCompare(count(), "text", "1 map i papperskorgen")
        fixture.addMap("Två", [], true)
        tryCompare(count(), "text", "2 maps i papperskorgen")
    }

    // However narrow the window, the title ends before the buttons at the
    // right (search, then the sync indicator) begin.
    function test_headerTitleStopsShortOfTheIndicator_data() {
        return [
            { tag: "trash, narrowest window", w: 420, trash: true, elided: true },
            { tag: "trash, wide", w: 1000, trash: true, elided: false },
            // The logo gives way to the whole name.
            { tag: "gallery, narrowest window", w: 420, trash: false, elided: false, logo: false },
            { tag: "gallery, wide", w: 1000, trash: false, elided: false, logo: true },
        ]
    }

    function test_headerTitleStopsShortOfTheIndicator(data) {
        fixture.addMap("Ett", [], true)
        const stack = makeHome(data.w)
        if (data.trash)
            AppState.showTrash()
        const header = grid(stack).headerItem
        const title = findChild(header, "headerTitle")
        const search = findChild(header, "searchButton")
        tryCompare(title, "text", data.trash ? "Papperskorg" : "Corvala")
        const titleEnd = title.mapToItem(header, title.width, 0).x
        const searchStart = search.mapToItem(header, 0, 0).x
        verify(titleEnd <= searchStart, titleEnd + " > " + searchStart)
        verify(searchStart + search.width <= findChild(header, "syncIndicator").mapToItem(header, 0, 0).x)
        if (data.elided !== undefined)
            compare(title.shownText !== title.text, data.elided)
        if (data.elided)
            verify(title.shownText.endsWith("…"))
        if (data.logo !== undefined)
            compare(findChild(header, "logo").visible, data.logo)
    }

    function test_tagChipsSetAndClearTheFilter() {
        fixture.addMap("A", ["röd"])
        fixture.addMap("B", ["blå"])
        const stack = makeHome()
        const header = grid(stack).headerItem
        tryVerify(() => findChild(header, "chip:röd") !== null)
        const red = findChild(header, "chip:röd")
        mouseClick(red)
        compare(AppState.filterTag, "röd")
        tryVerify(() => shownTitles(stack).join() === "A")
        verify(red.selected)
        verify(!findChild(header, "chip:Alla").selected)
        // The selected chip again turns the filter off.
        mouseClick(red)
        compare(AppState.filterTag, undefined)
        mouseClick(findChild(header, "chip:blå"))
        compare(AppState.filterTag, "blå")
        mouseClick(findChild(header, "chip:Alla"))
        compare(AppState.filterTag, undefined)
        tryCompare(grid(stack), "count", 2)
    }

    function openTrashDialog(stack) {
        grid(stack).forceLayout()
        const card = grid(stack).itemAtIndex(0).card
        mouseClick(findChild(card, "trashButton"))
        const dialog = findChild(stack.currentItem, "confirmDialog")
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function test_sendToTrashOnlyOnYes() {
        const id = fixture.addMap("Resa")
        const stack = makeHome()
        tryCompare(grid(stack), "count", 1)

        let dialog = openTrashDialog(stack)
        compare(dialog.title, "Flytta till papperskorg?")
        compare(dialog.body, "\"Resa\" kan återställas från papperskorgen.")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        verify(!fixture.isTrashed(id))

        dialog = openTrashDialog(stack)
        mouseClick(findChild(dialog.contentItem, "cancelButton"))
        tryCompare(dialog, "visible", false)
        verify(!fixture.isTrashed(id))

        dialog = openTrashDialog(stack)
        mouseClick(findChild(dialog.contentItem, "confirmButton"))
        tryVerify(() => fixture.isTrashed(id))
    }

    // Enter presses the default button: "Flytta" for the trash, which can
    // be undone; "Avbryt" for deleting for good and emptying the trash,
    // where Tab first reaches the confirm button.
    function test_enterInTheConfirmations_data() {
        return [
            { tag: "Flytta till papperskorg", trashed: false, button: "trashButton",
              title: "Flytta till papperskorg?", done: id => fixture.isTrashed(id), byEnter: true },
            { tag: "Ta bort permanent", trashed: true, button: "deleteForeverButton",
              title: "Ta bort permanent?", done: id => fixture.mapTitles().length === 0, byEnter: false },
            { tag: "Töm papperskorgen", trashed: true, button: "emptyTrashButton",
              title: "Töm papperskorgen?", done: id => fixture.mapTitles().length === 0, byEnter: false },
        ]
    }
    function test_enterInTheConfirmations(data) {
        const id = fixture.addMap("Resa", [], data.trashed)
        const stack = makeHome()
        if (data.trashed)
            AppState.showTrash()
        tryCompare(grid(stack), "count", 1)
        const open = () => {
            grid(stack).forceLayout()
            const inCard = findChild(grid(stack).itemAtIndex(0).card, data.button)
            const b = inCard ? inCard : findChild(grid(stack).headerItem, data.button)
            mouseClick(b)
            const dialog = findChild(stack.currentItem, "confirmDialog")
            tryCompare(dialog, "opened", true)
            compare(dialog.title, data.title)
            return dialog
        }
        let dialog = open()
        const focused = findChild(dialog.contentItem, data.byEnter ? "confirmButton" : "cancelButton")
        verify(focused.activeFocus)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        if (data.byEnter) {
            tryVerify(() => data.done(id))
            return
        }
        // Time for a change that should not come.
        wait(100)
        verify(!data.done(id))
        dialog = open()
        keyClick(Qt.Key_Tab)
        verify(findChild(dialog.contentItem, "confirmButton").activeFocus)
        keyClick(Qt.Key_Enter)
        tryVerify(() => data.done(id))
    }

    function editorTitle(stack) {
        const title = stack.currentItem ? findChild(stack.currentItem, "editorTitle") : null
        return title ? title.text : null
    }

    // Scrolls the picker so that the card is in view.
    function reveal(picker, card) {
        const scroller = findChild(picker.contentItem, "pickerScroller")
        const y = card.mapToItem(scroller.contentItem, 0, 0).y
        scroller.contentY = Math.max(0, Math.min(y - 20, scroller.contentHeight - scroller.height))
        wait(50)
    }

    function test_pickedBuiltInTemplateIsANewMapEachTime() {
        const stack = makeHome()
        for (let round = 1; round <= 2; ++round) {
            mouseClick(findChild(stack.currentItem, "newMapButton"))
            const picker = findChild(stack.currentItem, "templatePicker")
            tryCompare(picker, "opened", true)
            const card = findChild(picker.contentItem, "builtIn:Träd")
            verify(card)
            mouseClick(card, 20, 20)
            tryCompare(stack, "depth", 2)
            tryVerify(() => editorTitle(stack) === "Träd")
            stack.pop(null, StackView.Immediate)
            tryVerify(() => fixture.mapTitles().length === round)
        }
        compare(fixture.mapTitles(), ["Träd", "Träd"])
    }

    // A click on a template card picks it and nothing else: the gallery card
    // under it neither opens nor is saved again.
    function test_pickingATemplateOpensOnlyTheNewMap() {
        for (let i = 0; i < 12; ++i)
            fixture.addMap("Karta " + i)
        const before = fixture.mapTitles().length
        const stack = makeHome()
        tryVerify(() => grid(stack).count === before)
        mouseClick(findChild(stack.currentItem, "newMapButton"))
        const picker = findChild(stack.currentItem, "templatePicker")
        tryCompare(picker, "opened", true)
        const card = findChild(picker.contentItem, "builtIn:Träd")
        const g = grid(stack)
        const under = card.mapToItem(g.contentItem, card.width / 2, card.height / 2)
        verify(g.itemAt(under.x, under.y) !== null, "a gallery card lies under the template card")
        mouseClick(card, card.width / 2, card.height / 2)
        tryCompare(stack, "depth", 2)
        wait(400)
        compare(stack.depth, 2)
        compare(fixture.mapTitles().length, before + 1)
    }

    function test_userTemplateGivesAMapTitledLikeIt() {
        const tplId = fixture.addTemplate("Min retro", 3)
        const snapshotId = fixture.templateSnapshotId(tplId)
        const stack = makeHome()
        mouseClick(findChild(stack.currentItem, "newMapButton"))
        const picker = findChild(stack.currentItem, "templatePicker")
        tryCompare(picker, "opened", true)
        const card = findChild(picker.contentItem, "mine:Min retro")
        verify(card)
        reveal(picker, card)
        mouseClick(card, 20, 20)
        tryVerify(() => editorTitle(stack) === "Min retro")
        compare(fixture.mapTitles(), ["Min retro"])
        compare(fixture.templateSnapshotId(tplId), snapshotId) // the template is not changed
    }

    function test_deletingAUserTemplateAsksFirst() {
        fixture.addTemplate("Bort", 1)
        const stack = makeHome()
        mouseClick(findChild(stack.currentItem, "newMapButton"))
        const picker = findChild(stack.currentItem, "templatePicker")
        tryCompare(picker, "opened", true)
        const card = findChild(picker.contentItem, "mine:Bort")
        const confirm = findChild(picker, "templateConfirm")
        reveal(picker, card)

        mouseClick(findChild(card, "deleteTemplateButton"))
        tryCompare(confirm, "opened", true)
        compare(confirm.body, "\"Bort\" raderas permanent.")
        mouseClick(findChild(confirm.contentItem, "cancelButton"))
        tryCompare(confirm, "visible", false)
        compare(fixture.templateCount(), 1)
        verify(picker.visible) // deleting never picks

        // Deleting for good: Enter is "Avbryt".
        mouseClick(findChild(card, "deleteTemplateButton"))
        tryCompare(confirm, "opened", true)
        keyClick(Qt.Key_Return)
        tryCompare(confirm, "visible", false)
        wait(100)
        compare(fixture.templateCount(), 1)

        mouseClick(findChild(card, "deleteTemplateButton"))
        tryCompare(confirm, "opened", true)
        mouseClick(findChild(confirm.contentItem, "confirmButton"))
        tryVerify(() => fixture.templateCount() === 0)
    }

    // Nobody is signed in here: both ways to the account lead to the login
    // screen; without a project the pill offers to set one up, which that
    // screen then asks for.
    function test_loginFromIndicatorAndDrawer() {
        compare(AppState.auth.setProject("", ""), "")
        const stack = makeHome()
        const indicator = findChild(stack.currentItem, "syncIndicator")
        verify(indicator)
        tryCompare(findChild(indicator, "label"), "text", "Ställ in sync")
        mouseClick(findChild(indicator, "pill"))
        tryCompare(stack, "depth", 2)
        verify(findChild(stack.currentItem, "loginTitle"))
        verify(findChild(stack.currentItem, "serverUrlField").visible)
        stack.pop(null, StackView.Immediate)
        compare(AppState.auth.setProject("https://projekt.example", "nyckel"), "")
        tryCompare(findChild(indicator, "label"), "text", "Logga in för sync")
        mouseClick(findChild(indicator, "pill"))
        tryCompare(stack, "depth", 2)
        verify(!findChild(stack.currentItem, "serverUrlField").visible)
        stack.pop(null, StackView.Immediate)
        compare(AppState.auth.setProject("", ""), "")

        const drawer = findChild(stack.currentItem, "appDrawer")
        drawer.open()
        tryCompare(drawer, "opened", true)
        mouseClick(findChild(drawer.contentItem, "loginButton"))
        tryCompare(stack, "depth", 2)
        verify(findChild(stack.currentItem, "loginTitle"))
        tryCompare(drawer, "visible", false)
        stack.pop(null, StackView.Immediate)
    }

    function test_ctrlNOpensTheTemplatePicker() {
        const stack = makeHome()
        tryVerify(() => stack.currentItem.activeFocus)
        keyClick(Qt.Key_N, Qt.ControlModifier)
        const picker = findChild(stack.currentItem, "templatePicker")
        tryVerify(() => picker.opened)
    }

    function searchField(stack) { return findChild(grid(stack).headerItem, "searchField") }

    function typeText(text) {
        for (const c of text)
            keyClick(c)
    }

    function test_ctrlFSearchNarrowsTheGridAndEscapeEndsIt() {
        fixture.addMap("Resplan")
        fixture.addMap("Bokcirkel")
        fixture.addMap("Boka resa", ["resa"])
        const stack = makeHome()
        tryCompare(grid(stack), "count", 3)
        const field = searchField(stack)
        verify(!field.visible)

        tryVerify(() => stack.currentItem.activeFocus)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        tryVerify(() => field.visible && field.activeFocus)
        compare(field.placeholderText, "Sök bland kartor")
        typeText("BOK")
        tryVerify(() => shownTitles(stack).join() === "Boka resa,Bokcirkel")
        typeText("c")
        tryVerify(() => shownTitles(stack).join() === "Bokcirkel")
        verify(!findChild(grid(stack).footerItem, "noSearchMatch").visible)

        // Nothing left: says what was searched for, and clears it on request.
        typeText("x")
        const none = findChild(grid(stack).footerItem, "noSearchMatch")
        tryVerify(() => none.visible)
        compare(findChild(none, "noMatchText").text, "Inga kartor matchar ”BOKcx”")
        verify(!findChild(grid(stack).footerItem, "emptyHome").visible)
        const clear = findChild(none, "clearSearchButton")
        compare(clear.text, "Rensa sökning")
        // Clicked where the button is once the grid and the column have laid it out.
        grid(stack).forceLayout()
        waitForItemPolished(none)
        mouseClick(clear)
        tryCompare(grid(stack), "count", 3)
        compare(field.text, "")
        verify(field.visible)
        tryVerify(() => field.activeFocus)

        // Escape clears the search, closes the field and hands the keys back.
        typeText("resa")
        tryVerify(() => shownTitles(stack).join() === "Boka resa")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !field.visible)
        compare(field.text, "")
        tryCompare(grid(stack), "count", 3)
        tryVerify(() => stack.currentItem.activeFocus)
        // The keys are the gallery's again: Ctrl+F opens an empty field.
        keyClick(Qt.Key_F, Qt.ControlModifier)
        tryVerify(() => field.visible && field.activeFocus)
        compare(field.text, "")
    }

    // From far down the gallery the search opens in view, with the header.
    function test_searchOpensInViewFromFarDown() {
        for (let i = 0; i < 16; ++i)
            fixture.addMap("Karta " + i)
        const stack = makeHome()
        const g = grid(stack)
        tryCompare(g, "count", 16)
        g.positionViewAtEnd()
        tryVerify(() => g.headerItem.mapToItem(g, 0, g.headerItem.height).y < 0)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        const field = searchField(stack)
        tryVerify(() => field.activeFocus)
        for (const name of ["searchButton", "searchField"]) {
            const item = findChild(g.headerItem, name)
            const y = item.mapToItem(g, 0, 0).y
            verify(y >= 0 && y + item.height <= g.height, name + " at " + y)
        }
    }

    // The header's button opens the search, and the search narrows the
    // trash or the tag filter's maps as the view stands.
    function test_searchButtonSearchesTheViewAsItStands() {
        fixture.addMap("Gammal plan", [], true)
        fixture.addMap("Ny plan", ["jobb"])
        fixture.addMap("Plan B", ["hem"])
        const stack = makeHome()
        tryCompare(grid(stack), "count", 2)
        const button = findChild(grid(stack).headerItem, "searchButton")
        compare(button.Accessible.name, "Sök bland kartor")
        mouseClick(button)
        const field = searchField(stack)
        tryVerify(() => field.visible && field.activeFocus)
        typeText("plan")
        tryVerify(() => shownTitles(stack).join() === "Plan B,Ny plan")

        mouseClick(findChild(grid(stack).headerItem, "chip:jobb"))
        tryVerify(() => shownTitles(stack).join() === "Ny plan")
        AppState.setFilterTagValue(null)

        AppState.showTrash()
        tryVerify(() => shownTitles(stack).join() === "Gammal plan")
        field.text = "ny"
        const none = findChild(grid(stack).footerItem, "noSearchMatch")
        tryVerify(() => none.visible)
        verify(!findChild(grid(stack).footerItem, "emptyTrash").visible)

        // The button again closes the search, once the header shows the
        // trash's row below it (a click before that frame lands on the row).
        const trashHeader = findChild(grid(stack).headerItem, "trashHeader")
        tryVerify(() => trashHeader.y >= button.parent.height)
        mouseClick(button)
        tryVerify(() => !field.visible)
        tryVerify(() => shownTitles(stack).join() === "Gammal plan")
    }

    SignalSpy { id: shown; target: Messages; signalName: "shown" }

    function test_importOpensTheMapOrSaysWhyNot() {
        const stack = makeHome()
        shown.clear()
        // Through the drawer's entry: a file dialog.
        const drawer = findChild(stack.currentItem, "appDrawer")
        drawer.open()
        tryVerify(() => drawer.opened)
        mouseClick(findChild(drawer, "importCanvas"))
        const dialog = findChild(stack.currentItem, "importDialog")
        tryVerify(() => dialog.visible)
        dialog.reject()

        const bad = fixture.writeTemp("bad.canvas", "{ inte json")
        AppState.importJsonCanvasFile(bad)
        tryCompare(shown, "count", 1)
        verify(shown.signalArguments[0][0].length > 0)
        compare(fixture.mapTitles().length, 0)

        // Far from the origin, where an editor opens a map made here.
        const good = fixture.writeTemp("Resa.canvas", JSON.stringify({
            nodes: [ { id: "a", type: "text", x: 5000, y: 3000, width: 200, height: 80, text: "Packa" },
                     { id: "b", type: "text", x: 5300, y: 3000, width: 200, height: 80, text: "Boka" } ],
            edges: [ { id: "e", fromNode: "a", toNode: "b" } ] }))
        // Cancelled from the snackbar while the file is read: nothing saved.
        // (A file large enough that its reading outlasts the click.)
        const many = []
        for (let i = 0; i < 5000; ++i)
            many.push({ id: "n" + i, type: "text", x: i * 10, y: 0, width: 200, height: 80, text: "Nod ".repeat(100) })
        const large = fixture.writeTemp("Stor.canvas", JSON.stringify({ nodes: many, edges: [] }))
        stack.currentItem._import(large)
        Messages.actionTriggered()
        tryCompare(shown, "count", 2)
        compare(shown.signalArguments[1][0], "Importen avbröts.")
        compare(fixture.mapTitles().length, 0)

        stack.currentItem._import(good)
        tryVerify(() => stack.depth === 2, 5000, "the imported map opens in the editor")
        compare(shown.signalArguments[2][0], "Importerad.")
        const editor = stack.currentItem.editor
        compare(editor.nodes.count, 2)
        compare(fixture.mapTitles().length, 1)
        // It opens showing all its nodes.
        const canvas = findChild(stack.currentItem, "editorCanvas")
        tryVerify(() => canvas.centred)
        const drawn = findChild(canvas, "canvas")
        const bounds = editor.boundsOf(true)
        tryVerify(() => {
            const a = drawn.mapToItem(canvas, MapCanvas.centre + bounds.x, MapCanvas.centre + bounds.y)
            const b = drawn.mapToItem(canvas, MapCanvas.centre + bounds.x + bounds.width,
                                      MapCanvas.centre + bounds.y + bounds.height)
            return a.x >= 47 && a.y >= 47 && b.x <= canvas.width - 47 && b.y <= canvas.height - 47
        }, 2000, "the imported nodes in view")
        // The snackbar's action no longer cancels anything.
        Messages.actionTriggered()
        wait(50)
        compare(fixture.mapTitles().length, 1)
    }

    // The Tab walk: the header's buttons, then the cards in the gallery's
    // order whatever order the view keeps them in, then the add button;
    // Shift+Tab back the same way; Enter opens the focused card's map.
    function test_tabWalksHeaderCardsAndOpens() {
        const titles = ["Fem", "Fyra", "Tre", "Två", "Ett"]
        for (let i = titles.length - 1; i >= 0; --i)
            fixture.addMap(titles[i])
        const stack = makeHome(700)
        const g = grid(stack)
        tryCompare(g, "count", 5)
        // Scrolled down and back, so that the view reuses its cells out of order.
        g.positionViewAtEnd()
        g.positionViewAtBeginning()
        const screen = stack.currentItem
        screen.forceActiveFocus()
        const window = screen.Window.window
        const focused = () => {
            const f = window.activeFocusItem
            return f ? (f.isMapCard ? f.title : f.objectName) : ""
        }
        const stops = ["menuButton", "searchButton", "syncIndicator"].concat(titles).concat(["newMapButton"])
        for (const stop of stops) {
            keyClick(Qt.Key_Tab)
            tryVerify(() => focused() === stop, 2000, "Tab to " + stop + ", at " + focused())
        }
        for (let i = stops.length - 2; i >= 0; --i) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            tryVerify(() => focused() === stops[i], 2000, "Shift+Tab to " + stops[i] + ", at " + focused())
        }
        // The focus ring shows on the focused card only.
        for (let i = 0; i < 4; ++i)
            keyClick(Qt.Key_Tab)
        tryVerify(() => focused() === "Fyra")
        const card = window.activeFocusItem
        const ring = findChild(card, "focusRing")
        verify(ring.visible)
        compare(ring.border.color, Theme.colors.primary)
        compare(ring.border.width, 2)
        verify(!findChild(g.itemAtIndex(0).card, "focusRing").visible)
        keyClick(Qt.Key_Return)
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.editor.title, "Fyra")
    }

    // Space opens too, and a card in the trash is restored by it; Delete asks.
    function test_keysOnACard() {
        const id = fixture.addMap("Kvar")
        const stack = makeHome()
        tryCompare(grid(stack), "count", 1)
        const screen = stack.currentItem
        tryVerify(() => screen.focusCard(0))
        keyClick(Qt.Key_Delete)
        const confirm = findChild(screen, "confirmDialog")
        tryVerify(() => confirm.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !confirm.visible)
        verify(!fixture.isTrashed(id))
        verify(screen.focusCard(0))
        keyClick(Qt.Key_Space)
        tryCompare(stack, "depth", 2)
    }

    // The import dialog starts in the folder the last import came from.
    function test_importDialogStartsWhereTheLastImportWas() {
        const folder = fixture.writeTemp("forra.canvas", "{}").toString().replace(/\/forra\.canvas$/, "")
        FileDialogMemory.remember("import", fixture.writeTemp("forra.canvas", "{}"))
        const stack = makeHome()
        const dialog = findChild(stack.currentItem, "importDialog")
        stack.currentItem._importCanvas()
        tryVerify(() => dialog.visible)
        compare(dialog.currentFolder.toString(), folder)
        verify(dialog.quickDialog !== null, "offscreen, Qt Quick's own dialog shows")
        compare(dialog.quickDialog.currentFolder.toString(), folder)
        compare(dialog.quickDialog.palette.window, Theme.colors.surface)
        // The path bar too, which the toolkit would leave white.
        verify(dialog.pathBarBackground() !== null)
        compare(dialog.pathBarBackground().color, Theme.colors.surfaceContainerHighest)
        dialog.reject()
    }
}
