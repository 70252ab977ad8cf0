// SPDX-License-Identifier: Apache-2.0

pragma Singleton
import QtQuick

// The message at the bottom of the window: any screen calls
// Messages.show(text); the window's Snackbar shows it. Long work says
// showBusy(text, action) as often as it likes: the message stays, with the
// action's button (actionTriggered when pressed), until the next show().
QtObject {
    signal shown(string text)
    signal busy(string text, string action)
    signal actionTriggered()

    function show(text) {
        shown(text)
    }
    function showBusy(text, action) {
        busy(text, action === undefined ? "" : action)
    }
}
