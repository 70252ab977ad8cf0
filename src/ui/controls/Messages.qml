// SPDX-License-Identifier: Apache-2.0

pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// The message at the bottom of the window: any screen calls
// Messages.show(text), or showFailure(text) for what went wrong (it stays
// longer and can be closed); the window's Snackbar shows it. Long work says
// showBusy(text, action) as often as it likes: the message stays, with the
// action's button (actionTriggered when pressed), until the next show().
QtObject {
    signal shown(string text, bool failure)
    signal busy(string text, string action)
    signal actionTriggered()

    function show(text) {
        shown(text, false)
    }
    function showFailure(text) {
        shown(text, true)
    }
    function showBusy(text, action) {
        busy(text, action === undefined ? "" : action)
    }
}
