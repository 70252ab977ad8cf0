// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// A handle on the selected node: its whole hit box takes the drag and reports
// each pointer movement, in screen units, through pan(dx, dy). The mark is
// centred in the hit box: a circle with a four-way arrow ("move"), a small
// circle ("edge") or a rounded square with a down-right arrow ("corner").
Item {
    id: handle

    property string kind: "edge"
    property color color: Theme.colors.primary
    property int cursor: Qt.ArrowCursor

    signal pan(real dx, real dy)
    // A drag begins and ends: what it changes is undone as one step.
    signal started()
    signal finished()

    readonly property real markSize: kind === "move" ? 22 : kind === "corner" ? 14 : Math.min(width, height) - 2

    SoftShadow {
        anchors.centerIn: mark
        width: mark.width; height: mark.height
        radius: mark.radius
        blur: 6
        color: Qt.alpha(handle.color, 0.4)
    }
    Rectangle {
        id: mark
        anchors.centerIn: parent
        width: handle.markSize
        height: handle.markSize
        radius: handle.kind === "corner" ? 4 : width / 2
        color: Theme.colors.surface
        border.width: 1.5
        border.color: handle.color

        Symbol {
            anchors.centerIn: parent
            visible: handle.kind !== "edge"
            name: handle.kind === "move" ? "open_with" : "south_east"
            size: handle.kind === "move" ? 12 : 9
            color: handle.color
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: handle.cursor
        preventStealing: true
        property point last
        onPressed: mouse => {
            last = mapToItem(null, mouse.x, mouse.y)
            handle.started()
        }
        onReleased: handle.finished()
        onCanceled: handle.finished()
        onPositionChanged: mouse => {
            const now = mapToItem(null, mouse.x, mouse.y)
            handle.pan(now.x - last.x, now.y - last.y)
            last = now
        }
    }
}
