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
    readonly property color borderColor: isLinkSource ? Theme.colors.tertiary
                                       : selected ? Theme.colors.primary : Theme.colors.outline
    readonly property real boxRadius: Math.max(12, Math.min(22, nodeH / 2))
    // The text field while the node is being edited, else null.
    readonly property Item field: fieldLoader.item
    property bool editing: false

    // Starts editing with the cursor nearest `point` (in the box).
    function edit(point) {
        editing = true
        const f = fieldLoader.item
        if (!f)
            return
        f.forceActiveFocus(Qt.MouseFocusReason)
        const p = box.mapToItem(f, point.x, point.y)
        f.cursorPosition = f.positionAt(p.x, p.y)
    }

    x: MapCanvas.centre + nodeX - nodeW / 2 - 10
    y: MapCanvas.centre + nodeY - nodeH / 2 - 10
    width: nodeW + 20
    height: nodeH + 20


    function _sceneDelta(from, to) {
        return Qt.point((to.x - from.x) / viewport.zoom, (to.y - from.y) / viewport.zoom)
    }

    SoftShadow {
        objectName: "nodeGlow"
        x: 10; y: 10; width: view.nodeW; height: view.nodeH
        radius: view.boxRadius
        spread: 0.5
        blur: view.selected ? 22 : 14
        color: Qt.alpha(view.borderColor, 0.45)
        visible: opacity > 0
        opacity: view.selected || view.isLinkSource || view.hovered ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 140 } }
    }
    SoftShadow {
        x: 10; y: 14; width: view.nodeW; height: view.nodeH
        radius: view.boxRadius
        blur: 8
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.07)
    }

    Rectangle {
        id: box
        objectName: "nodeBox"
        x: 10; y: 10; width: view.nodeW; height: view.nodeH
        radius: view.boxRadius
        border.width: view.selected || view.isLinkSource ? 1.6 : 1.1
        border.color: view.borderColor
        Behavior on border.color { ColorAnimation { duration: 140 } }
        // Top-left to bottom-right in the design; the scene graph's
        // rectangles take a vertical gradient, which reads the same at this
        // small a change of tone.
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.dark ? "#1A1C28" : "#FFFFFF" }
            GradientStop { position: 1; color: Theme.dark ? "#14141C" : "#F3F4F8" }
        }

        HoverHandler { id: hover }

        // Taps on the margins, also while the field is being edited.
        MouseArea {
            anchors.fill: parent
            cursorShape: view.linkMode ? Qt.PointingHandCursor : Qt.SizeAllCursor
            onClicked: view.editor.tapNode(view.nodeId)
        }

        // The text as shown; a text field takes its place only while the
        // node is being edited, since a field for every node costs too much.
        Text {
            id: label
            objectName: "nodeLabel"
            anchors { fill: parent; leftMargin: 14; rightMargin: 14; topMargin: 10; bottomMargin: 10 }
            visible: !view.editing
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: view.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.letterSpacing: 0.1
            lineHeight: 1.35
            color: Theme.colors.onSurface
        }

        Loader {
            id: fieldLoader
            anchors { fill: parent; leftMargin: 14; rightMargin: 14; topMargin: 10; bottomMargin: 10 }
            active: view.editing
            sourceComponent: TextEdit {
                id: field
                objectName: "nodeField"
                horizontalAlignment: TextEdit.AlignHCenter
                verticalAlignment: TextEdit.AlignVCenter
                wrapMode: TextEdit.Wrap
                clip: true
                textFormat: TextEdit.PlainText
                font: label.font
                color: Theme.colors.onSurface
                selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
                selectedTextColor: Theme.colors.onSurface
                selectByMouse: true
                cursorDelegate: Rectangle {
                    width: 2
                    color: Theme.colors.primary
                    visible: field.activeFocus && field.cursorVisible
                }
                Component.onCompleted: text = view.text
                onTextChanged: if (activeFocus && text !== view.text) view.editor.setNodeText(view.nodeId, text)
                // The field goes once it loses the focus; the label shows the node's text.
                onActiveFocusChanged: if (!activeFocus) view.editing = false
            }
        }

        Text {
            objectName: "nodeHint"
            anchors.fill: fieldLoader
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            visible: view.editing ? (fieldLoader.item !== null && fieldLoader.item.length === 0
                                     && fieldLoader.item.preeditText.length === 0)
                                  : view.text.length === 0
            text: "Skriv…"
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Qt.alpha(Theme.colors.onSurface, 0.32)
        }

        // Over the text while it is not being edited: a tap selects and
        // then edits, a drag moves the node.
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
            onReleased: mouse => {
                if (dragged)
                    return
                const linking = view.editor.linking
                view.editor.tapNode(view.nodeId)
                if (!linking)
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
                onPan: (dx, dy) => view.editor.resizeNode(view.nodeId, dx / view.viewport.zoom, 0)
            }
            NodeHandle {
                objectName: "bottomHandle"
                x: view.nodeW / 2 - 4; y: view.nodeH + 4; width: 28; height: 12
                kind: "edge"
                color: view.borderColor
                cursor: Qt.SizeVerCursor
                onPan: (dx, dy) => view.editor.resizeNode(view.nodeId, 0, dy / view.viewport.zoom)
            }
            NodeHandle {
                objectName: "cornerHandle"
                x: view.nodeW + 2; y: view.nodeH + 2; width: 16; height: 16
                kind: "corner"
                color: view.borderColor
                cursor: Qt.SizeFDiagCursor
                onPan: (dx, dy) => view.editor.resizeNode(view.nodeId, dx / view.viewport.zoom,
                                                           dy / view.viewport.zoom)
            }
        }
    }
}
