// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The standard back control of a screen's top bar. Its tooltip is the
// toolkit's own text and, like the toolkit's other built-in texts, English.
IconButton {
    objectName: "backButton"
    symbol: "arrow_back"
    symbolColor: Theme.colors.onSurface
    toolTip: "Back"
}
