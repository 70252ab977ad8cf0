import QtQuick
import QtQuick.Controls
import QtTest
import Corvala

// The login screen over a stand-in for AuthService whose requests the test
// answers: both phases, the messages, the busy buttons and the code field.
TestCase {
    id: testCase
    name: "LoginScreen"
    width: 800
    height: 700
    when: windowShown

    // Records each request and hands out tickets; the test sends the outcome.
    Component {
        id: authComponent
        QtObject {
            signal requestOtpDone(int ticket, bool ok, string error)
            signal verifyOtpDone(int ticket, bool ok, string error)
            property var requests: []
            property var verifies: []
            property int lastTicket: 0
            function requestOtpAsync(email) { requests.push(email); return ++lastTicket }
            function verifyOtpAsync(email, code) { verifies.push([email, code]); return ++lastTicket }
        }
    }
    Component {
        id: stackComponent
        StackView {
            width: 800
            height: 700
            initialItem: Item {}
        }
    }
    Component { id: loginComponent; LoginScreen {} }

    property QtObject auth
    property var stack
    property var screen

    function init() {
        auth = createTemporaryObject(authComponent, testCase)
        stack = createTemporaryObject(stackComponent, testCase.parent)
        screen = stack.push(loginComponent, { auth: auth }, StackView.Immediate)
        waitForRendering(screen)
    }

    function part(name) {
        const found = findChild(screen, name)
        verify(found, name)
        return found
    }
    function errorShown() { return part("errorBox").visible ? part("errorText").text : "" }

    function typeInto(field, text) {
        field.forceActiveFocus()
        for (const c of text)
            keyClick(c)
    }

    function toPhase2(email) {
        part("emailField").text = email
        mouseClick(part("sendButton"))
        auth.requestOtpDone(auth.lastTicket, true, "")
        tryCompare(part("codeField"), "visible", true)
    }

    function test_invalidAddressSendsNothing_data() {
        return [{ tag: "empty", email: "" }, { tag: "blanks", email: "   " }, { tag: "no at-sign", email: "ada.example.com" }]
    }
    function test_invalidAddressSendsNothing(data) {
        part("emailField").text = data.email
        mouseClick(part("sendButton"))
        compare(errorShown(), "Skriv en giltig email-adress")
        compare(auth.requests.length, 0)
        verify(part("sendButton").enabled)
    }

    function test_codeRequested() {
        // A message from an earlier attempt goes when the next one starts.
        mouseClick(part("sendButton"))
        compare(errorShown(), "Skriv en giltig email-adress")
        part("emailField").text = "  Ada@Example.com "
        mouseClick(part("sendButton"))
        compare(auth.requests, ["Ada@Example.com"])
        compare(errorShown(), "")
        verify(!part("sendButton").enabled)
        verify(part("sendButton").busy)
        verify(findChild(part("sendButton"), "busySpinner").visible)

        auth.requestOtpDone(auth.lastTicket, true, "")
        tryCompare(part("codeField"), "visible", true)
        verify(!part("emailField").visible)
        tryCompare(part("codeField"), "activeFocus", true)
        compare(part("intro").text, "Vi skickade en kod till Ada@Example.com")
        verify(part("verifyButton").enabled)
    }

    function test_atSignAloneIsSent() {
        part("emailField").text = "@"
        mouseClick(part("sendButton"))
        compare(auth.requests, ["@"])
    }

    function test_requestFails() {
        part("emailField").text = "ada@example.com"
        mouseClick(part("sendButton"))
        auth.requestOtpDone(auth.lastTicket, false, "Connection refused")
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
        mouseClick(part("verifyButton"))
        auth.verifyOtpDone(auth.lastTicket, false, "Token has expired or is invalid")
        compare(errorShown(), "Felaktig eller utgången kod")
        verify(part("verifyButton").enabled)
    }

    function test_signedInClosesScreen() {
        toPhase2("ada@example.com")
        typeInto(part("codeField"), "123456")
        mouseClick(part("verifyButton"))
        compare(stack.depth, 2)
        auth.verifyOtpDone(auth.lastTicket, true, "")
        tryCompare(stack, "depth", 1)
    }

    function test_changeEmail() {
        toPhase2("ada@example.com")
        typeInto(part("codeField"), "12")
        mouseClick(part("verifyButton"))
        compare(errorShown(), "Skriv hela koden från mailet")
        mouseClick(part("changeEmailButton"))
        verify(part("emailField").visible)
        compare(part("emailField").text, "ada@example.com")
        compare(part("codeField").text, "")
        compare(errorShown(), "")
        mouseClick(part("sendButton"))
        compare(auth.requests.length, 2)
    }

    // Closed while the request runs: its outcome goes nowhere.
    function test_backWhileBusy() {
        part("emailField").text = "ada@example.com"
        mouseClick(part("sendButton"))
        mouseClick(part("backButton"))
        tryCompare(stack, "depth", 1)
        tryVerify(() => !stack.busy)
        auth.requestOtpDone(auth.lastTicket, false, "Connection refused")
        auth.verifyOtpDone(auth.lastTicket, true, "")
        compare(stack.depth, 1)
    }
}
