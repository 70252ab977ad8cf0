// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// A Material Icons symbol by its name ("sell", "close", "delete_outline").
Text {
    property string name
    property real size: Theme.iconSize

    text: name
    font.family: Theme.symbolFont
    font.pixelSize: size
    color: Theme.colors.onSurface
    renderType: Text.QtRendering
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    width: size
    height: size
}
