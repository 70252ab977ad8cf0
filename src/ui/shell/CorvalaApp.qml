// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import Corvala

// The root view: one window, one navigation stack, the state and the theme for
// every screen below it.
ApplicationWindow {
    id: window

    width: 1280
    height: 800
    minimumWidth: 420
    minimumHeight: 360
    visible: true
    title: "Corvala"
    color: Theme.colors.windowBackground

    // The theme follows the state's choice; Theme fades the colours itself.
    Binding {
        target: Theme
        property: "choice"
        value: AppState.theme
    }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        // Given as a component, so that the stack owns the intro screen and
        // destroys it, timer and picture with it, once it has handed over.
        initialItem: Component { IntroScreen {} }

        // A screen that replaces another fades in over it.
        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
        }
        replaceExit: Transition {
            PauseAnimation { duration: 300 }
        }
    }

    Snackbar {
        id: snackbar
        objectName: "snackbar"
    }
}
