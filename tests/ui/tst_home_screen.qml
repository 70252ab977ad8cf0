import QtQuick
import QtTest
import Corvala

TestCase {
    id: testCase
    name: "HomeScreen"
    width: 800
    height: 600
    when: windowShown

    // Screens go on the window's root item: a TestCase itself is never visible.
    Component {
        id: screenComponent
        HomeScreen { width: testCase.width; height: testCase.height }
    }

    function init() {
        fixture.clear()
    }

    function shownTitles(screen) {
        const list = findChild(screen, "mapList")
        list.forceLayout()
        const out = []
        for (let i = 0; i < list.count; ++i)
            out.push(list.itemAtIndex(i).text)
        return out
    }

    function test_listsTitlesNewestFirst() {
        fixture.addMap("Äldst")
        fixture.addMap("Mitten")
        fixture.addMap("Nyast")
        const screen = createTemporaryObject(screenComponent, testCase.parent)
        tryCompare(findChild(screen, "mapList"), "count", 3)
        compare(shownTitles(screen), ["Nyast", "Mitten", "Äldst"])
    }

    function test_followsTheStateAndItsView() {
        const screen = createTemporaryObject(screenComponent, testCase.parent)
        const list = findChild(screen, "mapList")
        verify(findChild(screen, "emptyHint").visible)
        fixture.addMap("Aktiv", ["a"])
        fixture.addMap("Kasserad", [], true)
        tryCompare(list, "count", 1)
        verify(!findChild(screen, "emptyHint").visible)
        AppState.showTrash()
        tryVerify(() => shownTitles(screen).join() === "Kasserad")
        AppState.showActive()
        AppState.setFilterTagValue("b")
        tryCompare(list, "count", 0)
        AppState.setFilterTagValue(null)
        tryCompare(list, "count", 1)
    }
}
