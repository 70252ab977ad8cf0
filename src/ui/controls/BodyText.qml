// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// Reading text in a body style, with the style's line height (1.55 times the
// size) rather than the font's own line spacing.
Text {
    // Read out by a screen reader, as Qt Quick's Text alone is not.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    // "bodyMedium" or "bodyLarge".
    property string role: "bodyMedium"

    font: Theme.font(role)
    lineHeight: Theme.lineHeight(role)
    lineHeightMode: Text.FixedHeight
    color: Theme.colors.onSurface
}
