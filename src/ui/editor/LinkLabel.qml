// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// A link's label: one line, cut with "…" past its width, on a small backing
// of the canvas's colour so that it reads over the grid and the line.
Rectangle {
    id: label

    property alias text: line.text
    // The backing's border: the link's colour, or the selected colour.
    property color accent: Theme.colors.outline
    readonly property real maxWidth: 180

    width: Math.min(line.implicitWidth, maxWidth) + 12
    height: line.implicitHeight + 6
    radius: height / 2
    color: Theme.colors.surface
    border.width: 1
    border.color: Qt.alpha(accent, 0.7)

    Text {
        id: line
        anchors.centerIn: parent
        width: Math.min(implicitWidth, label.maxWidth)
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: Font.Medium
        color: Theme.colors.onSurface
    }
}
