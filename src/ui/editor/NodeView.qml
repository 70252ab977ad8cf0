// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The selected node's own view, over the box the canvas draws for it at its
// place in the map's order: the handles, and the multi-line text field while
// the node is being edited. Taps, drags, typing and the handles are reported
// to the editor, which changes the map; the view itself changes nothing.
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
    readonly property color borderColor: isLinkSource ? Theme.colors.tertiary
                                       : selected ? Theme.colors.primary : Theme.colors.outline
    readonly property real boxRadius: NodeStyle.radius(nodeH)
    // The text field while the node is being edited, else null.
    readonly property Item field: fieldLoader.item ? fieldLoader.item.field : null
    property bool editing: false

    // The text's layout, the canvas label's, so that the text stays in
    // place when editing starts.
    readonly property font textFont: NodeStyle.font
    readonly property real lineHeight: NodeStyle.lineHeight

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

    // The box's place; the canvas draws it.
    Item {
        id: box
        objectName: "nodeBox"
        x: 10; y: 10; width: view.nodeW; height: view.nodeH
        readonly property real radius: view.boxRadius

        // The field's place: the box less its margins.
        Item {
            id: textArea
            anchors {
                fill: parent
                leftMargin: NodeStyle.marginX; rightMargin: NodeStyle.marginX
                topMargin: NodeStyle.marginY; bottomMargin: NodeStyle.marginY
            }
        }

        // Taps on the margins, also while the field is being edited.
        MouseArea {
            anchors.fill: parent
            cursorShape: view.linkMode ? Qt.PointingHandCursor : Qt.SizeAllCursor
            onClicked: mouse => {
                if (mouse.modifiers & (Qt.ShiftModifier | Qt.ControlModifier))
                    view.editor.toggleNode(view.nodeId)
                else
                    view.editor.tapNode(view.nodeId)
            }
        }

        // The canvas draws the text; a text field takes its place only while
        // the node is being edited, since a field for every node costs too much.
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
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Nodens text")
                    Accessible.multiLine: true
                    Accessible.editable: true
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
                    // Escape leaves the text; the node stays selected.
                    Keys.onEscapePressed: view.viewport.forceActiveFocus()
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

        // The placeholder while an empty node is edited (the canvas draws it otherwise).
        Text {
            objectName: "nodeHint"
            anchors.fill: textArea
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            visible: view.editing && view.field !== null && view.field.length === 0
                     && view.field.preeditText.length === 0
            text: NodeStyle.hintText
            font: NodeStyle.hintFont
            lineHeightMode: Text.FixedHeight
            lineHeight: view.lineHeight
            color: Qt.alpha(Theme.colors.onSurface, NodeStyle.hintAlpha)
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
                if (mouse.modifiers & (Qt.ShiftModifier | Qt.ControlModifier)) {
                    view.editor.toggleNode(view.nodeId)
                    return
                }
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
