// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick

// The Material state layer: the content colour laid over a component, at 8%
// while hovered and 12% while pressed.
Rectangle {
    id: stateLayer

    property bool hovered: false
    property bool pressed: false

    opacity: pressed ? 0.12 : hovered ? 0.08 : 0
    Behavior on opacity { NumberAnimation { duration: 90 } }
}
