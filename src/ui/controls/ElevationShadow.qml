// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// A soft shadow under a rounded shape, made of a few widening translucent
// outlines: it needs no shader effects, so the software renderer draws it too.
// `level` 0 draws nothing; 1 and 2 are the resting and raised heights.
Item {
    id: shadow

    property int level: 1
    property real radius: 0

    visible: level > 0
    Repeater {
        id: layers
        model: 5
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * shadow.level * 0.8
            x: -spread
            y: -spread + shadow.level * 1.5
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: Theme.colors.shadow
            opacity: (Theme.dark ? 0.16 : 0.07) * (1 - index / layers.count)
        }
    }
}
