// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// One node on the canvas: a rounded box whose inside is a multi-line text
// field. Taps, drags, typing and the handles are reported to the editor,
// which changes the map; the view itself changes nothing.
Item {
    id: view

    required property string nodeId
    required property string text
    required property real nodeX
    required property real nodeY
    required property real nodeW
    required property real nodeH
    required property EditorController editor
    // The view the canvas is seen through: pointer movement is divided by its zoom.
    required property PanZoomView viewport

    readonly property bool selected: editor.selectedId === nodeId
    readonly property bool linkMode: editor.linking
    readonly property bool isLinkSource: editor.linkFrom === nodeId
    readonly property bool hovered: hover.hovered
    // A view is made when its node becomes selected, and the canvas drew it
    // unselected until then: its look changes from that with the usual fade.
    property bool _made: false
    Component.onCompleted: Qt.callLater(() => _made = true)
    readonly property bool _looksSelected: _made && selected
    readonly property color borderColor: isLinkSource ? Theme.colors.tertiary
                                       : _looksSelected ? Theme.colors.primary : Theme.colors.outline
    readonly property real boxRadius: Math.max(12, Math.min(22, nodeH / 2))
    // The text field while the node is being edited, else null.
    readonly property Item field: fieldLoader.item ? fieldLoader.item.field : null
    property bool editing: false

    // The text's layout, shared by the label and the field so that the text
    // stays in place when editing starts: 13 px, 1.35 times that a line.
    readonly property font textFont: Qt.font({ pixelSize: 13, weight: Font.DemiBold, letterSpacing: 0.1 })
    readonly property real lineHeight: 13 * 1.35
    // The step between lines as text layout stores it (in 64ths of a pixel).
    readonly property real _lineStep: Math.round(lineHeight * 64) / 64

    // The space above the lines of `lines` lines in a place `height` high:
    // centred, and when they do not all fit, centred as the lines that fit.
    function _padFor(height, lines) {
        const fit = Math.max(1, Math.min(lines, Math.floor(height / lineHeight)))
        return Math.max(0, (height - fit * lineHeight) / 2)
    }

    // Starts editing with the cursor nearest `point` (in the box).
    function edit(point) {
        editing = true
        const f = view.field
        if (!f)
            return
        f.forceActiveFocus(Qt.MouseFocusReason)
        const p = box.mapToItem(f, point.x, point.y)
        f.cursorPosition = f.positionAt(p.x, p.y)
    }

    // Starts editing with the cursor at the end of the text (Enter on a selected node).
    function editAtEnd() {
        editing = true
        const f = view.field
        if (!f)
            return
        f.forceActiveFocus(Qt.OtherFocusReason)
        f.cursorPosition = f.length
    }

    x: MapCanvas.centre + nodeX - nodeW / 2 - 10
    y: MapCanvas.centre + nodeY - nodeH / 2 - 10
    width: nodeW + 20
    height: nodeH + 20

    function _sceneDelta(from, to) {
        return Qt.point((to.x - from.x) / viewport.zoom, (to.y - from.y) / viewport.zoom)
    }

    // The glow's colour follows the border's; its blur, 22 when selected and
    // 14 otherwise, changes by fading one glow into the other.
    property color _glowColor: Qt.alpha(borderColor, 0.45)
    Behavior on _glowColor { ColorAnimation { duration: 140 } }
    readonly property bool _glowing: selected || isLinkSource || hovered

    SoftShadow {
        objectName: "nodeGlow"
        x: 10; y: 10; width: view.nodeW; height: view.nodeH
        radius: view.boxRadius
        spread: 0.5
        blur: 14
        color: view._glowColor
        visible: opacity > 0
        opacity: view._glowing && !view._looksSelected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 140 } }
    }
    SoftShadow {
        objectName: "nodeGlowSelected"
        x: 10; y: 10; width: view.nodeW; height: view.nodeH
        radius: view.boxRadius
        spread: 0.5
        blur: 22
        color: view._glowColor
        visible: opacity > 0
        opacity: view._looksSelected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 140 } }
    }
    SoftShadow {
        x: 10; y: 14; width: view.nodeW; height: view.nodeH
        radius: view.boxRadius
        blur: 8
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.07)
        Behavior on color { ColorAnimation { duration: 140 } }
    }

    NodeBox {
        id: box
        objectName: "nodeBox"
        x: 10; y: 10; width: view.nodeW; height: view.nodeH
        zoom: view.viewport.zoom
        radius: view.boxRadius
        borderWidth: view._looksSelected || view.isLinkSource ? 1.6 : 1.1
        borderColor: view.borderColor
        topLeftColor: Theme.dark ? "#1A1C28" : "#FFFFFF"
        bottomRightColor: Theme.dark ? "#14141C" : "#F3F4F8"
        Behavior on borderWidth { NumberAnimation { duration: 140 } }
        Behavior on borderColor { ColorAnimation { duration: 140 } }
        Behavior on topLeftColor { ColorAnimation { duration: 140 } }
        Behavior on bottomRightColor { ColorAnimation { duration: 140 } }

        HoverHandler { id: hover }

        // The field's place: the box less its margins.
        Item {
            id: textArea
            anchors { fill: parent; leftMargin: 14; rightMargin: 14; topMargin: 10; bottomMargin: 10 }
        }

        // Taps on the margins, also while the field is being edited.
        MouseArea {
            anchors.fill: parent
            cursorShape: view.linkMode ? Qt.PointingHandCursor : Qt.SizeAllCursor
            onClicked: view.editor.tapNode(view.nodeId)
        }

        // The text as shown; a text field takes its place only while the
        // node is being edited, since a field for every node costs too much.
        // As many lines as fit show; the last one ends in "…" when more follow.
        Text {
            id: label
            objectName: "nodeLabel"
            anchors.fill: textArea
            visible: !view.editing
            horizontalAlignment: Text.AlignHCenter
            // Centred by hand, as the field is: lines at the same places in both.
            verticalAlignment: Text.AlignTop
            transform: Translate { y: view._padFor(label.height, label.lineCount) }
            onLineLaidOut: line => line.y = line.number * view._lineStep
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            textFormat: Text.PlainText
            // As much as the largest box shows: a huge text is not laid out whole.
            text: view.text.length > 20000 ? view.text.slice(0, 20000) : view.text
            font: view.textFont
            lineHeightMode: Text.FixedHeight
            lineHeight: view.lineHeight
            color: Theme.colors.onSurface
        }

        Loader {
            id: fieldLoader
            anchors.fill: textArea
            active: view.editing
            sourceComponent: Flickable {
                id: scroller
                objectName: "nodeFieldArea"
                // The field itself, for whoever edits through the view.
                readonly property alias field: field
                clip: true
                interactive: false
                contentWidth: width
                contentHeight: field.height
                boundsBehavior: Flickable.StopAtBounds

                // Keeps the cursor's line in sight as the text grows past the box.
                // The space around the lines comes with the first and last line.
                function _follow() {
                    const r = field.cursorRectangle
                    if (r.y - field.pad < contentY)
                        contentY = r.y - field.pad
                    else if (r.y + r.height + field.pad > contentY + height)
                        contentY = r.y + r.height + field.pad - height
                    contentY = Math.max(0, Math.min(contentY, contentHeight - height))
                }

                TextEdit {
                    id: field
                    objectName: "nodeField"
                    width: scroller.width
                    // The lines sit where the label puts them; text longer
                    // than the box scrolls, with the same space above and below.
                    readonly property real pad: view._padFor(scroller.height, lineCount)
                    topPadding: pad
                    bottomPadding: pad
                    height: Math.max(scroller.height, lineCount * view.lineHeight + 2 * pad)
                    horizontalAlignment: TextEdit.AlignHCenter
                    verticalAlignment: TextEdit.AlignTop
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font: view.textFont
                    color: Theme.colors.onSurface
                    selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
                    selectedTextColor: Theme.colors.onSurface
                    selectByMouse: true
                    cursorDelegate: Rectangle {
                        width: 2
                        color: Theme.colors.primary
                        visible: field.activeFocus && field.cursorVisible
                    }
                    TextLineHeight { document: field.textDocument; pixels: view.lineHeight }
                    Component.onCompleted: text = view.text
                    onTextChanged: if (activeFocus && text !== view.text) view.editor.setNodeText(view.nodeId, text)
                    onCursorRectangleChanged: scroller._follow()
                    onHeightChanged: scroller._follow()
                    // The field goes once it loses the focus; the label shows the node's text.
                    // The toolkit's right-click menu, as in every text field;
                    // the field stays while it is open.
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: contextMenu.openAt(point.position.x, point.position.y)
                    }
                    Keys.onMenuPressed: contextMenu.openAt(cursorRectangle.x, cursorRectangle.y + cursorRectangle.height)
                    TextContextMenu {
                        id: contextMenu
                        objectName: "nodeContextMenu"
                        field: field
                        onClosed: if (!field.activeFocus) field._end()
                    }
                    function _end() {
                        // What was typed since the field got the focus is one step to undo.
                        view.editor.endTextRun()
                        view.editing = false
                    }
                    onActiveFocusChanged: {
                        if (activeFocus || contextMenu.visible)
                            return
                        _end()
                    }
                }
            }
        }

        Text {
            objectName: "nodeHint"
            anchors.fill: textArea
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            visible: view.editing ? (view.field !== null && view.field.length === 0
                                     && view.field.preeditText.length === 0)
                                  : view.text.length === 0
            text: "Skriv…"
            font.pixelSize: 13
            font.weight: Font.Medium
            lineHeightMode: Text.FixedHeight
            lineHeight: view.lineHeight
            color: Qt.alpha(Theme.colors.onSurface, 0.32)
        }

        // Over the text while it is not being edited: a tap on the text
        // selects and then edits, a tap on the margin only selects, a drag
        // moves the node.
        MouseArea {
            id: body
            objectName: "nodeBody"
            anchors.fill: parent
            enabled: !view.editing
            cursorShape: view.linkMode ? Qt.PointingHandCursor : Qt.SizeAllCursor
            preventStealing: true
            property point last
            property bool dragged: false
            onPressed: mouse => {
                last = mapToItem(null, mouse.x, mouse.y)
                dragged = false
                view.editor.beginGesture()
                // Another node's field loses its focus, as on any click outside it.
                view.viewport.forceActiveFocus(Qt.MouseFocusReason)
            }
            onPositionChanged: mouse => {
                const now = mapToItem(null, mouse.x, mouse.y)
                if (!dragged && Math.hypot(now.x - last.x, now.y - last.y) < Qt.styleHints.startDragDistance)
                    return
                dragged = true
                const d = view._sceneDelta(last, now)
                last = now
                view.editor.moveNode(view.nodeId, d.x, d.y)
            }
            onCanceled: view.editor.endGesture()
            onReleased: mouse => {
                view.editor.endGesture()
                if (dragged)
                    return
                const linking = view.editor.linking
                view.editor.tapNode(view.nodeId)
                const p = mapToItem(textArea, mouse.x, mouse.y)
                const onText = p.x >= 0 && p.y >= 0 && p.x <= textArea.width && p.y <= textArea.height
                if (!linking && onText)
                    view.edit(mapToItem(box, mouse.x, mouse.y))
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: view.selected && !view.linkMode
        sourceComponent: Item {
            NodeHandle {
                objectName: "moveHandle"
                x: 8; y: 8; width: 22; height: 22
                kind: "move"
                onStarted: view.editor.beginGesture()
                onFinished: view.editor.endGesture()
                color: view.borderColor
                cursor: Qt.SizeAllCursor
                onPan: (dx, dy) => view.editor.moveNode(view.nodeId, dx / view.viewport.zoom, dy / view.viewport.zoom)
            }
            NodeHandle {
                objectName: "rightHandle"
                x: view.nodeW + 4; y: view.nodeH / 2 - 4; width: 12; height: 28
                kind: "edge"
                color: view.borderColor
                cursor: Qt.SizeHorCursor
                onStarted: view.editor.beginGesture()
                onFinished: view.editor.endGesture()
                onPan: (dx, dy) => view.editor.resizeNode(view.nodeId, dx / view.viewport.zoom, 0)
            }
            NodeHandle {
                objectName: "bottomHandle"
                x: view.nodeW / 2 - 4; y: view.nodeH + 4; width: 28; height: 12
                kind: "edge"
                color: view.borderColor
                cursor: Qt.SizeVerCursor
                onStarted: view.editor.beginGesture()
                onFinished: view.editor.endGesture()
                onPan: (dx, dy) => view.editor.resizeNode(view.nodeId, 0, dy / view.viewport.zoom)
            }
            NodeHandle {
                objectName: "cornerHandle"
                x: view.nodeW + 2; y: view.nodeH + 2; width: 16; height: 16
                kind: "corner"
                color: view.borderColor
                cursor: Qt.SizeFDiagCursor
                onStarted: view.editor.beginGesture()
                onFinished: view.editor.endGesture()
                onPan: (dx, dy) => view.editor.resizeNode(view.nodeId, dx / view.viewport.zoom,
                                                           dy / view.viewport.zoom)
            }
        }
    }
}
