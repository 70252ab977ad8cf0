// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// Small, muted text (body small in the muted colour): counts, dates, hints,
// footers and subtitles. A bold section label sets font.weight and
// font.letterSpacing over it.
Text {
    // Read out by a screen reader, as Qt Quick's Text alone is not.
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    readonly property font _style: Theme.font("bodySmall")

    font.pixelSize: _style.pixelSize
    font.weight: _style.weight
    font.letterSpacing: _style.letterSpacing
    color: Theme.colors.onSurfaceVariant
}
