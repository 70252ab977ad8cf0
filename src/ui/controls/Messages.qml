// SPDX-License-Identifier: Apache-2.0

pragma Singleton
import QtQuick

// The transient message at the bottom of the window: any screen calls
// Messages.show(text); the window's Snackbar shows it.
QtObject {
    signal shown(string text)

    function show(text) {
        shown(text)
    }
}
