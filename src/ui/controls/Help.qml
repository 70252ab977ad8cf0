// SPDX-License-Identifier: Apache-2.0

pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick

// Where any screen asks for the about dialog or the list of keyboard commands;
// the window shows them over whatever screen is open.
QtObject {
    signal aboutRequested()
    signal shortcutsRequested()

    function showAbout() {
        aboutRequested()
    }
    function showShortcuts() {
        shortcutsRequested()
    }
}
