// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick

// The keyboard focus indicator: a 2 px ring in border.color just outside
// `target`. Shown for focus that came from the keyboard (visualFocus), never
// for a mouse press.
Rectangle {
    id: ring
    objectName: "focusRing"

    required property Item target
    property real targetRadius: 0
    property bool shown: false
    property real gap: 2

    anchors.fill: target
    anchors.margins: -(gap + border.width)
    radius: targetRadius + gap + border.width
    color: "transparent"
    border.width: 2
    visible: shown
}
