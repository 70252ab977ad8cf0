// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The standard back control of a screen's top bar.
IconButton {
    objectName: "backButton"
    symbol: "arrow_back"
    toolTip: qsTr("Tillbaka")
}
