// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import QtTest
import Corvala
import Corvala.Testing

// The login screen over a stand-in for AuthService whose requests the test
// answers: both phases, the messages, the busy buttons and the code field.
TestCase {
    id: testCase
    name: "LoginScreen"
    width: 800
    height: 700
    when: windowShown

    // Records each request; the test ends it.
    Component { id: authComponent; FakeSignIn {} }
    Component {
        id: stackComponent
        StackView {
            width: 800
            height: 700
            initialItem: Item {}
        }
    }
    Component { id: loginComponent; LoginScreen {} }

    property FakeSignIn auth
    property var stack
    property var screen

    function init() {
        // A project to sign in to (not kept: the tests have no settings).
        compare(AppState.auth.setProject("https://projekt.example", "publik-nyckel"), "")
        auth = createTemporaryObject(authComponent, testCase)
        stack = createTemporaryObject(stackComponent, testCase.parent)
        screen = stack.push(loginComponent, {}, StackView.Immediate)
        auth.serve(screen.controller)
        waitForRendering(screen)
    }

    function cleanup() {
        compare(AppState.auth.setProject("", ""), "")
    }

    function part(name) {
        const found = findChild(screen, name)
        verify(found, name)
        return found
    }
    function errorShown() { return part("errorBox").visible ? part("errorText").text : "" }

    function lastRequest() { return auth.requests.length - 1 }

    // The column lays out fields and messages that appear at its next
    // polish: a click before it lands where a button was, not where it is.
    function click(name) {
        const button = part(name)
        waitForItemPolished(button.parent)
        mouseClick(button)
    }

    function typeInto(field, text) {
        field.forceActiveFocus()
        for (const c of text)
            keyClick(c)
    }

    function toPhase2(email) {
        part("emailField").text = email
        click("sendButton")
        auth.finishRequest(lastRequest(), true)
        tryCompare(part("codeField"), "visible", true)
    }

    // Without a project the screen asks for one instead of an address that
    // could never be signed in; once given, the e-mail phase follows. The
    // server can be changed again from the same screen.
    function test_serverFirstWithoutAProject() {
        compare(AppState.auth.setProject("", ""), "")
        screen = stack.push(loginComponent, {}, StackView.Immediate)
        waitForRendering(screen)
        verify(part("serverUrlField").visible)
        verify(!part("emailField").visible)
        verify(!part("sendButton").visible)
        verify(!part("cancelServerButton").visible)
        typeInto(part("serverUrlField"), "projekt.example")
        keyClick(Qt.Key_Return)
        verify(part("serverKeyField").activeFocus)
        typeInto(part("serverKeyField"), "nyckel")
        keyClick(Qt.Key_Return)
        compare(errorShown(), "Ange serverns adress (som börjar med https://) och projektets publika nyckel.")
        verify(!AppState.auth.configured)

        part("serverUrlField").text = "https://projekt.example/"
        click("saveServerButton")
        verify(AppState.auth.configured)
        compare(AppState.auth.projectUrl, "https://projekt.example")
        tryCompare(part("emailField"), "visible", true)
        compare(errorShown(), "")
        verify(!part("serverUrlField").visible)

        // Opened again: filled in; Avbryt leaves it as it was.
        click("serverButton")
        compare(part("serverUrlField").text, "https://projekt.example")
        compare(part("serverKeyField").text, "nyckel")
        verify(!part("emailField").visible)
        click("cancelServerButton")
        tryCompare(part("emailField"), "visible", true)
        compare(AppState.auth.projectUrl, "https://projekt.example")
    }

    function test_invalidAddressSendsNothing_data() {
        return [{ tag: "empty", email: "" }, { tag: "blanks", email: "   " }, { tag: "no at-sign", email: "ada.example.com" }]
    }
    function test_invalidAddressSendsNothing(data) {
        part("emailField").text = data.email
        click("sendButton")
        compare(errorShown(), "Skriv en giltig email-adress")
        compare(auth.requests.length, 0)
        verify(part("sendButton").enabled)
    }

    function test_codeRequested() {
        // A message from an earlier attempt goes when the next one starts.
        click("sendButton")
        compare(errorShown(), "Skriv en giltig email-adress")
        part("emailField").text = "  Ada@Example.com "
        click("sendButton")
        compare(auth.requests, ["Ada@Example.com"])
        compare(errorShown(), "")
        verify(!part("sendButton").enabled)
        verify(part("sendButton").busy)
        verify(findChild(part("sendButton"), "busySpinner").visible)

        auth.finishRequest(0, true)
        tryCompare(part("codeField"), "visible", true)
        verify(!part("emailField").visible)
        tryCompare(part("codeField"), "activeFocus", true)
        compare(part("intro").text, "Vi mejlade en kod till Ada@Example.com. Skriv in den här.")
        verify(part("verifyButton").enabled)
    }

    function test_atSignAloneIsSent() {
        part("emailField").text = "@"
        click("sendButton")
        compare(auth.requests, ["@"])
    }

    function test_requestFails() {
        part("emailField").text = "ada@example.com"
        click("sendButton")
        auth.finishRequest(0, false, "Connection refused")
        compare(errorShown(), "Kunde inte skicka kod: Connection refused")
        verify(part("sendButton").enabled)
        verify(!part("codeField").visible)
    }

    function test_enterTwiceSendsTwice() {
        part("emailField").text = "ada@example.com"
        part("emailField").forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Return)
        compare(auth.requests.length, 2)
    }

    function test_codeFieldTakesDigitsOnly() {
        toPhase2("ada@example.com")
        const field = part("codeField")
        typeInto(field, "12a 3-4")
        compare(field.text, "1234")
        typeInto(field, "56789012")
        compare(field.text, "1234567890")
    }

    function test_verify_data() {
        return [
            { tag: "three digits", code: "123", sent: false, error: "Skriv hela koden från mailet" },
            { tag: "four digits", code: "1234", sent: true },
            { tag: "ten digits", code: "1234567890", sent: true },
        ]
    }
    function test_verify(data) {
        toPhase2(" ada@example.com ")
        typeInto(part("codeField"), data.code)
        keyClick(Qt.Key_Return)
        if (!data.sent) {
            compare(errorShown(), data.error)
            compare(auth.verifies.length, 0)
            return
        }
        compare(auth.verifies, [["ada@example.com", data.code]])
        verify(!part("verifyButton").enabled)
        verify(!part("changeEmailButton").enabled)
        verify(part("verifyButton").busy)
    }

    function test_verifyFails() {
        toPhase2("ada@example.com")
        typeInto(part("codeField"), "123456")
        click("verifyButton")
        auth.finishVerify(0, false, "Token has expired or is invalid")
        compare(errorShown(), "Felaktig eller utgången kod")
        verify(part("verifyButton").enabled)
    }

    function test_signedInClosesScreen() {
        toPhase2("ada@example.com")
        typeInto(part("codeField"), "123456")
        click("verifyButton")
        compare(stack.depth, 2)
        auth.finishVerify(0, true)
        tryCompare(stack, "depth", 1)
    }

    function test_changeEmail() {
        toPhase2("ada@example.com")
        typeInto(part("codeField"), "12")
        click("verifyButton")
        compare(errorShown(), "Skriv hela koden från mailet")
        click("changeEmailButton")
        verify(part("emailField").visible)
        compare(part("emailField").text, "ada@example.com")
        compare(part("codeField").text, "")
        compare(errorShown(), "")
        click("sendButton")
        compare(auth.requests.length, 2)
    }

    // Closed while a request runs: its outcome goes nowhere.
    function test_backWhileBusy_data() {
        return [
            { tag: "code request fails", phase: 1 },
            { tag: "verification succeeds", phase: 2 },
        ]
    }
    function test_backWhileBusy(data) {
        if (data.phase === 1) {
            part("emailField").text = "ada@example.com"
            click("sendButton")
        } else {
            toPhase2("ada@example.com")
            typeInto(part("codeField"), "123456")
            click("verifyButton")
        }
        click("backButton")
        tryCompare(stack, "depth", 1)
        tryVerify(() => !stack.busy)
        if (data.phase === 1)
            auth.finishRequest(0, false, "Connection refused")
        else
            auth.finishVerify(0, true)
        compare(stack.depth, 1)
    }

    // Enter pressed twice: both requests run, and each outcome counts as it
    // arrives. The spinner stays while either runs.
    function test_overlapping_data() {
        return [
            { tag: "code: signed in, then refused", phase: 2, first: true, second: false },
            { tag: "code: refused, then signed in", phase: 2, first: false, second: true },
            { tag: "email: mailed, then failed", phase: 1, first: true, second: false },
            { tag: "email: failed, then mailed", phase: 1, first: false, second: true },
        ]
    }
    function test_overlapping(data) {
        if (data.phase === 2) {
            toPhase2("ada@example.com")
            typeInto(part("codeField"), "123456")
        } else {
            part("emailField").text = "ada@example.com"
            part("emailField").forceActiveFocus()
        }
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Return)
        const button = part(data.phase === 2 ? "verifyButton" : "sendButton")
        if (data.phase === 2) {
            compare(auth.verifies.length, 2)
            auth.finishVerify(0, data.first, "Token has expired or is invalid")
            verify(button.busy)
            auth.finishVerify(1, data.second, "Token has expired or is invalid")
            tryCompare(stack, "depth", 1)
            tryVerify(() => !stack.busy)
            compare(stack.depth, 1)
        } else {
            compare(auth.requests.length, 2)
            auth.finishRequest(0, data.first, "Connection refused")
            verify(button.busy)
            auth.finishRequest(1, data.second, "Connection refused")
            tryCompare(part("codeField"), "visible", true)
            tryCompare(part("codeField"), "activeFocus", true)
            compare(errorShown(), "")
            verify(!part("verifyButton").busy)
        }
    }
}
