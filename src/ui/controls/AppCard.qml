// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// A flat card: surface colour, 1 px outline, rounded corners. Children go
// inside its padding.
T.Pane {
    id: card

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    padding: 16

    background: Rectangle {
        id: container
        radius: Theme.radiusCard
        color: Theme.colors.surface
        border.width: 1
        border.color: Theme.colors.outline
    }
}
