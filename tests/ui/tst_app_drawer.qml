// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtTest
import Corvala
import Corvala.Testing

// The home screen's side drawer over a real AppState: its counts, its
// highlights, what each row does, and the account area.
TestCase {
    id: testCase
    name: "AppDrawer"
    width: 800
    height: 600
    when: windowShown

    Component { id: drawerComponent; AppDrawer {} }
    Component { id: rowComponent; DrawerItem { x: 40; y: 40; width: 260; text: "Alla maps"; symbol: "bubble_chart" } }
    Component { id: spyComponent; SignalSpy {} }

    // A signed-in account, counting sign-outs.
    Component {
        id: accountComponent
        FakeAuthService {
            isLoggedIn: true
            email: "maja.lindqvist@exempel.se"
        }
    }

    readonly property var viewRows: ["viewAll", "viewTrash"]
    readonly property var themeRows: ["themeDark", "themeLight", "themeSystem"]

    function init() {
        fixture.clear()
        AppState.setTheme(AppState.Dark)
    }

    function cleanup() {
        AppState.setTheme(AppState.Dark)
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function openDrawer(props) {
        const drawer = createTemporaryObject(drawerComponent, testCase.parent, props ?? {})
        drawer.open()
        tryCompare(drawer, "opened", true)
        return drawer
    }

    function part(drawer, name) {
        const found = findChild(drawer.contentItem, name)
        verify(found, name)
        return found
    }

    function countShown(drawer, row) {
        const badge = findChild(part(drawer, row), "countBadge")
        return badge.visible ? findChild(badge, "countText").text : null
    }

    function selectedOf(drawer, rows) {
        return rows.filter(name => part(drawer, name).selected)
    }

    // ---- Counts ---------------------------------------------------------------

    function test_counts_data() {
        return [
            { tag: "no maps", maps: [], filter: null, all: "0", trash: "0" },
            { tag: "nothing in the trash", maps: [["Resa", ["a"], false], ["Bok", [], false]],
              filter: null, all: "2", trash: "0" },
            // The tag filter narrows the gallery, never the count of all maps.
            { tag: "tag filter set", maps: [["Resa", ["a"], false], ["Bok", ["b"], false], ["Kök", [], false],
                                            ["Gammal", ["a"], true]],
              filter: "a", all: "3", trash: "1" },
            { tag: "everything in the trash", maps: [["Resa", [], true], ["Bok", ["b"], true]],
              filter: null, all: "0", trash: "2" },
        ]
    }

    function test_counts(data) {
        for (const [title, tags, trashed] of data.maps)
            fixture.addMap(title, tags, trashed)
        AppState.setFilterTagValue(data.filter)
        const drawer = openDrawer()
        tryVerify(() => countShown(drawer, "viewAll") === data.all, 2000,
                  "all maps: " + countShown(drawer, "viewAll"))
        compare(countShown(drawer, "viewTrash"), data.trash)
        for (const name of themeRows)
            compare(countShown(drawer, name), null, name + " shows no count")
    }

    function test_countsFollowChangesWhileOpen() {
        fixture.addMap("Resa")
        const drawer = openDrawer()
        tryVerify(() => countShown(drawer, "viewAll") === "1")
        fixture.addMap("Bok", [], true)
        tryVerify(() => countShown(drawer, "viewTrash") === "1")
        compare(countShown(drawer, "viewAll"), "1")
        fixture.addMap("Kök")
        tryVerify(() => countShown(drawer, "viewAll") === "2")
    }

    // ---- Highlights -----------------------------------------------------------

    function test_exactlyOneRowOfEachGroupSelected_data() {
        return [
            { tag: "gallery, dark", trash: false, theme: AppState.Dark, view: "viewAll", themeRow: "themeDark" },
            { tag: "trash, light", trash: true, theme: AppState.Light, view: "viewTrash", themeRow: "themeLight" },
            { tag: "gallery, system", trash: false, theme: AppState.System, view: "viewAll",
              themeRow: "themeSystem" },
            { tag: "trash, system", trash: true, theme: AppState.System, view: "viewTrash",
              themeRow: "themeSystem" },
        ]
    }

    function test_exactlyOneRowOfEachGroupSelected(data) {
        if (data.trash)
            AppState.showTrash()
        AppState.setTheme(data.theme)
        const drawer = openDrawer()
        compare(selectedOf(drawer, viewRows), [data.view])
        compare(selectedOf(drawer, themeRows), [data.themeRow])

        // The selected row shows it: primary and bold; the others plain.
        for (const name of viewRows.concat(themeRows)) {
            const row = part(drawer, name)
            const label = findChild(row, "drawerItemLabel")
            const selected = name === data.view || name === data.themeRow
            verify(Qt.colorEqual(label.color, selected ? Theme.colors.primary : Theme.colors.onSurface), name)
            compare(label.font.weight >= Font.Bold, selected, name)
        }
    }

    // ---- Choosing a view --------------------------------------------------------

    function test_choosingAView_data() {
        return [
            { tag: "trash from the gallery", startInTrash: false, row: "viewTrash", trash: true, filter: undefined },
            { tag: "all maps from the gallery", startInTrash: false, row: "viewAll", trash: false, filter: "a" },
            { tag: "all maps from the trash", startInTrash: true, row: "viewAll", trash: false, filter: undefined },
            { tag: "trash from the trash", startInTrash: true, row: "viewTrash", trash: true, filter: undefined },
        ]
    }

    // A view row switches the view and closes the drawer. The trash drops the
    // tag filter; all maps keeps whatever filter is set.
    function test_choosingAView(data) {
        fixture.addMap("Resa", ["a"])
        fixture.addMap("Bok", ["b"], true)
        if (data.startInTrash)
            AppState.showTrash()
        else
            AppState.setFilterTagValue("a")
        const drawer = openDrawer()
        mouseClick(part(drawer, data.row))
        compare(AppState.showingTrash, data.trash)
        compare(AppState.filterTag, data.filter)
        tryCompare(drawer, "visible", false)
        compare(selectedOf(drawer, viewRows), [data.row])
    }

    // ---- Choosing a theme -------------------------------------------------------

    function test_choosingATheme_data() {
        return [
            { tag: "dark from light", from: AppState.Light, row: "themeDark", choice: AppState.Dark },
            { tag: "light from dark", from: AppState.Dark, row: "themeLight", choice: AppState.Light },
            { tag: "system from dark", from: AppState.Dark, row: "themeSystem", choice: AppState.System },
            { tag: "dark again", from: AppState.Dark, row: "themeDark", choice: AppState.Dark },
        ]
    }

    // The choice takes effect and is highlighted at once; the drawer stays
    // open to show it, and the view is left as it was.
    function test_choosingATheme(data) {
        AppState.setTheme(data.from)
        AppState.setFilterTagValue("a")
        const drawer = openDrawer()
        mouseClick(part(drawer, data.row))
        compare(AppState.theme, data.choice)
        compare(selectedOf(drawer, themeRows), [data.row])
        compare(selectedOf(drawer, viewRows), ["viewAll"])
        compare(AppState.filterTag, "a")
        // Longer than the drawer takes to close.
        wait(400)
        verify(drawer.opened)
    }

    // ---- Rows -------------------------------------------------------------------

    function test_rowActivation_data() {
        return [
            { tag: "enabled", enabled: true, taps: 4 },
            { tag: "disabled", enabled: false, taps: 0 },
        ]
    }

    // A click, Space, Return and Enter each tap a row once.
    function test_rowActivation(data) {
        const row = createTemporaryObject(rowComponent, testCase.parent, { enabled: data.enabled })
        const taps = spyOn(row, "tapped")
        mouseClick(row, row.width - 10, row.height / 2)
        row.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(taps.count, data.taps)
    }

    // A press shows on the row where it is held, away from the symbol and
    // text, and is gone again once released.
    function test_pressShowsOnTheRow() {
        const row = createTemporaryObject(rowComponent, testCase.parent)
        const taps = spyOn(row, "tapped")
        const at = Qt.point(row.width * 0.6, 6)
        mouseMove(row, at.x, at.y)
        wait(200)
        const resting = grabImage(row).pixel(at.x, at.y)
        mousePress(row, at.x, at.y)
        tryVerify(() => !Qt.colorEqual(grabImage(row).pixel(at.x, at.y), resting), 1000, "the press shows")
        mouseRelease(row, at.x, at.y)
        tryVerify(() => Qt.colorEqual(grabImage(row).pixel(at.x, at.y), resting), 1000, "the press fades")
        compare(taps.count, 1)
    }

    function test_badgeOnlyForACount_data() {
        return [
            { tag: "no count", count: -1, shown: null },
            { tag: "zero", count: 0, shown: "0" },
            // Grouped as Swedish groups digits: the tests run in the C locale,
            // which the program speaks Swedish in.
            { tag: "many", count: 1234, shown: "1\u00a0234" },
        ]
    }

    function test_badgeOnlyForACount(data) {
        const row = createTemporaryObject(rowComponent, testCase.parent, { count: data.count })
        const badge = findChild(row, "countBadge")
        compare(badge.visible ? findChild(badge, "countText").text : null, data.shown)
        if (badge.visible) {
            // The label gives way to the badge, never the reverse.
            const label = findChild(row, "drawerItemLabel")
            verify(label.x + label.width <= badge.x, "label ends before the badge")
            verify(badge.width >= findChild(badge, "countText").implicitWidth)
        }
    }

    // ---- Account ----------------------------------------------------------------

    function test_account_data() {
        return [
            { tag: "signed out", signedIn: false, button: "loginButton", other: "logoutButton",
              text: "Logga in för sync", logins: 1, signOuts: 0 },
            { tag: "signed in", signedIn: true, button: "logoutButton", other: "loginButton",
              text: "Logga ut", logins: 0, signOuts: 1 },
        ]
    }

    // One button for the state the account is in; it closes the drawer and
    // then asks for a sign-in or signs out.
    function test_account(data) {
        const account = data.signedIn ? createTemporaryObject(accountComponent, testCase) : null
        const drawer = openDrawer(account ? { auth: account } : {})
        const logins = spyOn(drawer, "loginRequested")
        const button = part(drawer, data.button)
        verify(button.visible)
        compare(button.text, data.text)
        verify(!part(drawer, data.other).visible)
        compare(part(drawer, "accountEmail").visible, data.signedIn)

        // Whatever comes next (a login screen) must not open under the drawer.
        let openWhenAsked = null
        logins.target.loginRequested.connect(() => openWhenAsked = drawer.opened)
        mouseClick(button)
        compare(logins.count, data.logins)
        if (data.logins)
            compare(openWhenAsked, false)
        compare(account ? account.signOuts : 0, data.signOuts)
        tryCompare(drawer, "visible", false)
    }

    function test_longEmailStaysOnOneLine() {
        const account = createTemporaryObject(accountComponent, testCase, {
            email: "en.mycket.lang.adress.som.inte.far.plats@ett-langt-foretagsnamn.example.se" })
        const drawer = openDrawer({ auth: account })
        const email = part(drawer, "accountEmail")
        compare(email.lineCount, 1)
        verify(email.truncated)
        verify(email.width <= drawer.availableWidth)
    }
}
