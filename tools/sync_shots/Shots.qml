// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import Corvala
import Corvala.Testing

ApplicationWindow {
    id: window
    width: 1000
    height: 700
    visible: true
    color: Theme.colors.windowBackground

    readonly property var scenes: ["login-email", "login-email-error", "login-code-busy", "login-code-error",
                                   "indicators", "account-sheet", "account-sheet-error", "account-sheet-unsent"]
    readonly property int sceneCount: scenes.length
    property string sceneName: ""

    Binding { target: Theme; property: "choice"; value: AppState.theme }

    FakeAuthService {
        id: fakeAuth
        isLoggedIn: true
        email: "maja.lindqvist@exempel.se"
    }
    FakeSignIn { id: fakeSignIn }
    FakeSyncService { id: fakeSync; status: SyncService.Idle }

    StackView { id: stack; anchors.fill: parent; initialItem: Item {} }
    Component { id: loginPage; LoginScreen {} }

    Component {
        id: indicatorsPage
        Rectangle {
            color: Theme.colors.windowBackground
            Column {
                anchors.centerIn: parent
                spacing: 18
                Repeater {
                    model: [SyncService.Offline, SyncService.Connecting, SyncService.Syncing, SyncService.Idle, SyncService.Error]
                    SyncIndicator {
                        required property int modelData
                        auth: fakeAuth
                        sync: FakeSyncService { status: modelData }
                    }
                }
            }
        }
    }
    Component {
        id: sheetPage
        Item {
            property alias indicator: ind
            SyncIndicator { id: ind; x: 820; y: 20; auth: fakeAuth; sync: fakeSync }
        }
    }

    function showScene(i) {
        sceneName = scenes[i]
        stack.clear(StackView.Immediate)
        switch (sceneName) {
        case "login-email": {
            const s = stack.push(loginPage, {}, StackView.Immediate)
            findChild(s, "emailField").text = "Maja.Lindqvist@exempel.se"
            break
        }
        case "login-email-error": {
            const s = stack.push(loginPage, {}, StackView.Immediate)
            fakeSignIn.serve(s.controller)
            findChild(s, "emailField").text = "maja@exempel.se"
            s.controller.sendCode()
            fakeSignIn.finishRequest(fakeSignIn.requests.length - 1, false, "Connection refused")
            break
        }
        case "login-code-busy": {
            const s = stack.push(loginPage, {}, StackView.Immediate)
            fakeSignIn.serve(s.controller)
            findChild(s, "emailField").text = "Maja.Lindqvist@exempel.se"
            s.controller.sendCode()
            fakeSignIn.finishRequest(fakeSignIn.requests.length - 1, true)
            findChild(s, "codeField").text = "482913"
            s.controller.verifyCode()
            break
        }
        case "login-code-error": {
            const s = stack.push(loginPage, {}, StackView.Immediate)
            fakeSignIn.serve(s.controller)
            findChild(s, "emailField").text = "maja@exempel.se"
            s.controller.sendCode()
            fakeSignIn.finishRequest(fakeSignIn.requests.length - 1, true)
            findChild(s, "codeField").text = "482913"
            s.controller.verifyCode()
            fakeSignIn.finishVerify(fakeSignIn.verifies.length - 1, false, "Token has expired or is invalid")
            break
        }
        case "indicators":
            stack.push(indicatorsPage, {}, StackView.Immediate)
            break
        case "account-sheet":
        case "account-sheet-error":
        case "account-sheet-unsent": {
            fakeSync.status = sceneName === "account-sheet" ? SyncService.Idle : SyncService.Error
            fakeSync.lastError = sceneName === "account-sheet" ? ""
                               : sceneName === "account-sheet-error" ? "Connection refused"
                               : "Kunde inte synka 2 kartor"
            fakeSync.errorDetail = sceneName === "account-sheet-unsent"
                    ? "new row violates row-level security policy for table \"maps\"" : ""
            fakeSync.unsent = sceneName === "account-sheet-unsent"
                    ? ["Noll", "Upptagen", "Projektplan för hösten med en mycket lång titel som inte får plats"] : []
            const p = stack.push(sheetPage, {}, StackView.Immediate)
            p.indicator._onTap()
            break
        }
        }
    }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
}
