// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// A modal sheet that slides up from the bottom and hands back a value. Its
// height is a fraction of the window; the user drags it between minFraction and
// maxFraction. Content calls finish(value); a tap outside, Escape or a drag down
// past the lowest height dismiss it. finished(result) comes exactly once per
// opening, with undefined when dismissed.
//
//   sheet.show(value => AppState.applyTemplate(value))
T.Popup {
    id: sheet

    property real maxWidth: 640
    property real initialFraction: 0.78
    property real minFraction: 0.5
    property real maxFraction: 0.95
    // How far below its lowest height the sheet must be dragged to go away.
    property real dismissDistance: 80
    // The height it rests at, as a fraction of the window.
    readonly property real fraction: _fraction

    // What a screen reader calls the sheet.
    property string accessibleName: ""
    PopupName { popup: sheet; name: sheet.accessibleName }

    signal finished(var result)

    // Closes the sheet with `value` as its result; later calls change nothing.
    function finish(value) {
        if (!visible || _done)
            return
        _done = true
        _result = value
        close()
    }

    // Opens the sheet; onValue(value) runs when content finishes it with a value.
    function show(onValue) {
        _onValue = onValue ?? null
        open()
    }

    property real _fraction: initialFraction
    // How far the user's drag has pulled the top edge down (negative: up).
    property real _drag: 0
    // 0 hidden below the window, 1 in place: what the transitions move.
    property real _slide: 0
    property bool _done: false
    property var _result: undefined
    property var _onValue: null

    readonly property real _windowHeight: parent ? parent.height : 0
    // A sheet of one height (minFraction = maxFraction) rests at that height
    // as it changes, e.g. with its content: it grows upwards, the bottom stays.
    readonly property real _rest: minFraction === maxFraction ? minFraction : _fraction
    readonly property real _wanted: _rest * _windowHeight - _drag
    // Below the lowest height the sheet keeps its size and moves down instead.
    readonly property real _sink: Math.max(0, minFraction * _windowHeight - _wanted)

    parent: T.Overlay.overlay
    width: Math.min(maxWidth, parent ? parent.width : maxWidth)
    height: Math.max(minFraction, Math.min(maxFraction, _wanted / Math.max(1, _windowHeight))) * _windowHeight
    x: Math.round(((parent ? parent.width : width) - width) / 2)
    y: _windowHeight - height + _sink + (1 - _slide) * height
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    leftPadding: 24
    rightPadding: 24
    topPadding: 28
    bottomPadding: 24

    onAboutToShow: {
        settle.stop()
        _fraction = Math.max(minFraction, Math.min(maxFraction, initialFraction))
        _drag = 0
        _done = false
        _result = undefined
    }
    onClosed: {
        const result = _done ? _result : undefined
        const onValue = _onValue
        _done = false
        _result = undefined
        _onValue = null
        finished(result)
        if (result !== undefined && typeof onValue === "function")
            onValue(result)
    }

    NumberAnimation {
        id: settle
        target: sheet
        property: "_drag"
        to: 0
        duration: 180
        easing.type: Easing.OutCubic
    }

    // Drags on the handle, or on any part of the sheet its content leaves free.
    // It is the content's first child and reaches over the padding: a modal
    // popup passes no presses to its background.
    MouseArea {
        id: dragArea
        objectName: "sheetDragArea"
        x: -sheet.leftPadding
        y: -sheet.topPadding
        width: sheet.width
        height: sheet.height
        cursorShape: pressed ? Qt.ClosedHandCursor : Qt.ArrowCursor
        property real startY: 0
        property bool dragging: false

        onPressed: (mouse) => {
            // Pick the sheet up where it shows, dropping any pull past its
            // highest height that an unfinished settle still holds.
            settle.stop()
            const h = sheet._windowHeight
            const shown = Math.min(sheet._wanted, sheet.maxFraction * h)
            sheet._fraction = Math.max(sheet.minFraction, Math.min(sheet.maxFraction, shown / h))
            sheet._drag = sheet._fraction * h - shown
            startY = mapToItem(null, mouse.x, mouse.y).y - sheet._drag
            dragging = false
        }
        onPositionChanged: (mouse) => {
            const moved = mapToItem(null, mouse.x, mouse.y).y - startY
            if (!dragging && Math.abs(moved - sheet._drag) < Qt.styleHints.startDragDistance)
                return
            dragging = true
            sheet._drag = moved
        }
        onReleased: {
            if (!dragging)
                return
            dragging = false
            const h = sheet._windowHeight
            if (sheet._wanted < sheet.minFraction * h - sheet.dismissDistance) {
                sheet.close()
                return
            }
            // Rest at the nearest allowed height, gliding there from where it was let go.
            const wanted = sheet._wanted
            sheet._fraction = Math.max(sheet.minFraction, Math.min(sheet.maxFraction, wanted / h))
            sheet._drag = sheet._fraction * h - wanted
            settle.start()
        }
    }

    background: Item {
        id: surface

        // Extends below the window so that only the top corners show round.
        Rectangle {
            id: container
            width: parent.width
            height: parent.height + radius
            radius: 28
            // Not surfaceContainerLow: the theme leaves that role in the seed's
            // greenish tones, off the neutral surfaces around it.
            color: Theme.colors.surface
        }

        Item {
            id: handleArea
            objectName: "sheetHandle"
            width: parent.width
            height: sheet.topPadding
            Rectangle {
                id: handle
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                width: 32
                height: 4
                radius: 2
                color: Qt.alpha(Theme.colors.onSurfaceVariant, 0.4)
            }
        }
    }

    T.Overlay.modal: Rectangle {
        id: scrim
        color: Qt.alpha(Theme.colors.scrim, Theme.dark ? 0.55 : 0.32)
    }

    enter: Transition {
        NumberAnimation { property: "_slide"; from: 0; to: 1; duration: 260; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "_slide"; to: 0; duration: 200; easing.type: Easing.InCubic }
    }
}
