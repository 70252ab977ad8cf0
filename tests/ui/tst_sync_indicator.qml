// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtTest
import Corvala
import Corvala.Testing

// The sync pill and the account sheet over stand-ins for the two services.
TestCase {
    id: testCase
    name: "SyncIndicator"
    width: 800
    height: 600
    when: windowShown

    Component { id: authComponent; FakeAuthService {} }
    Component { id: syncComponent; FakeSyncService {} }
    Component { id: indicatorComponent; SyncIndicator { x: 300; y: 20 } }
    Component { id: spyComponent; SignalSpy {} }

    property FakeAuthService auth
    property FakeSyncService sync
    property var indicator

    function init() {
        auth = createTemporaryObject(authComponent, testCase)
        sync = createTemporaryObject(syncComponent, testCase)
        indicator = createTemporaryObject(indicatorComponent, testCase.parent, { auth: auth, sync: sync })
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function test_states_data() {
        return [
            { tag: "offline", status: SyncService.Offline, text: "Logga in för sync", symbol: "cloud_off",
              color: Qt.alpha(Theme.colors.onSurface, 0.6), line: "Offline" },
            { tag: "no project", status: SyncService.Offline, text: "Ställ in sync", symbol: "cloud_off",
              color: Qt.alpha(Theme.colors.onSurface, 0.6), line: "Offline", unconfigured: true },
            { tag: "connecting", status: SyncService.Connecting, text: "Ansluter…", symbol: "",
              color: Theme.colors.tertiary, line: "Ansluter…" },
            { tag: "syncing", status: SyncService.Syncing, text: "Synkar…", symbol: "",
              color: Theme.colors.primary, line: "Synkar…" },
            { tag: "idle", status: SyncService.Idle, text: "Synkad", symbol: "cloud_done",
              color: Theme.colors.primary, line: "Synk är på — alla enheter delar samma data" },
            { tag: "error", status: SyncService.Error, text: "Sync-fel", symbol: "cloud_off",
              color: Theme.colors.error, line: "Connection refused", lastError: "Connection refused" },
            { tag: "error without text", status: SyncService.Error, text: "Sync-fel", symbol: "cloud_off",
              color: Theme.colors.error, line: "Sync-fel" },
        ]
    }
    function test_states(data) {
        auth.configured = !data.unconfigured
        sync.lastError = data.lastError ?? ""
        sync.status = data.status
        compare(part(indicator, "label").text, data.text)
        compare(part(indicator, "spinner").visible, data.symbol === "")
        compare(part(indicator, "symbol").visible, data.symbol !== "")
        if (data.symbol !== "")
            compare(part(indicator, "symbol").name, data.symbol)
        // The colour moves there within its 180 ms.
        tryVerify(() => Qt.colorEqual(indicator._shown, data.color), 1000)
        compare(part(indicator, "label").color, indicator._shown)

        auth.isLoggedIn = true
        auth.email = "maja@exempel.se"
        mouseClick(part(indicator, "pill"))
        const sheet = part(indicator, "accountSheet")
        tryCompare(sheet, "opened", true)
        compare(findChild(sheet.contentItem, "stateLine").text, data.line)
        compare(findChild(sheet.contentItem, "accountEmail").text, "maja@exempel.se")
        sheet.close()
        tryCompare(sheet, "visible", false)
    }

    // The choice on tap follows the session, not the status.
    function test_tap() {
        const login = createTemporaryObject(spyComponent, testCase, { target: indicator, signalName: "loginRequested" })
        sync.status = SyncService.Idle
        mouseClick(part(indicator, "pill"))
        compare(login.count, 1)
        verify(!part(indicator, "accountSheet").visible)

        auth.isLoggedIn = true
        sync.status = SyncService.Offline
        mouseClick(part(indicator, "pill"))
        compare(login.count, 1)
        tryCompare(part(indicator, "accountSheet"), "opened", true)
    }

    function test_sheetFollowsAndSignsOut() {
        auth.isLoggedIn = true
        auth.email = "maja@exempel.se"
        sync.status = SyncService.Error
        sync.lastError = "Upload failed"
        mouseClick(part(indicator, "pill"))
        const sheet = part(indicator, "accountSheet")
        tryCompare(sheet, "opened", true)
        const line = findChild(sheet.contentItem, "stateLine")
        compare(line.text, "Upload failed")
        sync.status = SyncService.Idle
        compare(line.text, "Synk är på — alla enheter delar samma data")

        // The session ends elsewhere: the sheet stays and says so.
        auth.isLoggedIn = false
        auth.email = ""
        sync.status = SyncService.Offline
        verify(sheet.visible)
        compare(findChild(sheet.contentItem, "accountEmail").text, "Inloggad")
        compare(line.text, "Offline")

        auth.isLoggedIn = true
        mouseClick(findChild(sheet.contentItem, "logoutButton"))
        compare(auth.signOuts, 1)
        tryCompare(sheet, "visible", false)
        compare(part(indicator, "label").text, "Logga in för sync")
    }

    // What could not be sent: the count, the first reason below it and the
    // titles waiting; gone once nothing is left or nobody is signed in.
    function test_sheetListsWhatIsUnsent() {
        auth.isLoggedIn = true
        sync.status = SyncService.Error
        sync.lastError = "Kunde inte synka 2 kartor"
        sync.errorDetail = "permission denied"
        sync.unsent = ["Noll", "Upptagen"]
        mouseClick(part(indicator, "pill"))
        const sheet = part(indicator, "accountSheet")
        tryCompare(sheet, "opened", true)
        compare(findChild(sheet.contentItem, "stateLine").text, "Kunde inte synka 2 kartor")
        const detail = findChild(sheet.contentItem, "errorDetail")
        verify(detail.visible)
        compare(detail.text, "permission denied")
        const list = findChild(sheet.contentItem, "unsentList")
        verify(list.visible)
        compare(sheet.unsent.length, 2)

        sync.status = SyncService.Idle
        sync.errorDetail = ""
        sync.unsent = []
        verify(!detail.visible)
        verify(!list.visible)

        sync.unsent = ["Noll"]
        auth.isLoggedIn = false
        verify(!list.visible)
        sheet.close()
    }

    // The maps that hold conflict copies are named until none is left.
    function test_sheetListsMapsWithConflictCopies() {
        auth.isLoggedIn = true
        sync.status = SyncService.Idle
        mouseClick(part(indicator, "pill"))
        const sheet = part(indicator, "accountSheet")
        tryCompare(sheet, "opened", true)
        const list = findChild(sheet.contentItem, "conflictList")
        sheet.conflicted = []
        verify(!list.visible)
        sheet.conflicted = ["Resplan", "Budget"]
        verify(list.visible)
        const names = []
        for (let i = 0; i < list.children.length; ++i)
            if (list.children[i].text !== undefined)
                names.push(list.children[i].text)
        compare(names.filter(t => t.startsWith("• ")), ["• Resplan", "• Budget"])
        sheet.conflicted = []
        verify(!list.visible)
        sheet.close()
    }
}
