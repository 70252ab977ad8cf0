// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Templates as T
import Corvala

// The editor of one map: a top bar with the title and the editing commands,
// the canvas, and a floating add button. The rules live in EditorController;
// this screen lays them out and forwards the user's actions.
Item {
    id: screen

    property string mapId
    // A map just imported opens showing all its nodes, wherever they lie;
    // any other opens on the origin, where new nodes go.
    property bool fitOnOpen: false
    readonly property alias editor: controller
    // For the window's title; a title longer than any title bar is cut.
    readonly property string windowTitle: controller.title.slice(0, 200)
    // Kept clear by the window's messages.
    readonly property Item floatingButton: fabAdd

    EditorController {
        id: controller
        state: AppState
        mapId: screen.mapId
        onMessage: text => Messages.showFailure(text)
        onNotice: text => Messages.show(text)
    }

    // Keyboard commands, only while no text field has the focus (but for
    // those that move the focus): keys the focused canvas or the top bar's
    // controls leave come here.
    Keys.onPressed: event => {
        if (_moveFocus(event.key, event.modifiers)) {
            event.accepted = true
            return
        }
        if (_typing())
            return
        event.accepted = _command(event.key, event.modifiers)
    }
    StackView.onActivated: canvas.forceActiveFocus()
    Component.onCompleted: canvas.forceActiveFocus()

    function _typing() {
        const f = Window.activeFocusItem
        return f !== null && f !== undefined && ("cursorPosition" in f)
    }

    // Keys that move the focus, also out of a text field: F6 and Ctrl+Tab
    // (with Shift backwards; there are two places, so both ways lead to the
    // other) go between the top bar's first control and the canvas, where
    // the selected node is; F10 opens the "Mer" menu.
    function _moveFocus(key, modifiers) {
        const ctrl = (modifiers & Qt.ControlModifier) !== 0
        const alt = (modifiers & Qt.AltModifier) !== 0
        if (alt)
            return false
        if ((key === Qt.Key_F6 && !ctrl) || (ctrl && (key === Qt.Key_Tab || key === Qt.Key_Backtab))) {
            let inBar = false
            for (let f = Window.activeFocusItem; f && !inBar; f = f.parent)
                inBar = f === topBar
            if (inBar) {
                canvas.forceActiveFocus(Qt.TabFocusReason)
                if (controller.selectionCount === 1)
                    canvas.showMapRect(controller.boundsOf(false), 48, true)
            } else {
                back.forceActiveFocus(Qt.TabFocusReason)
            }
            return true
        }
        if (key === Qt.Key_F10 && !ctrl && (modifiers & Qt.ShiftModifier) === 0) {
            menu.openFrom(true)
            return true
        }
        return false
    }

    // Runs the command of `key` with `modifiers`; false when there is none.
    function _command(key, modifiers) {
        const ctrl = (modifiers & Qt.ControlModifier) !== 0
        const shift = (modifiers & Qt.ShiftModifier) !== 0
        const step = shift ? 8 : 40
        if (ctrl) {
            switch (key) {
            case Qt.Key_Z: shift ? controller.redo() : controller.undo(); return true
            case Qt.Key_Y: controller.redo(); return true
            case Qt.Key_N: _addNode(); return true
            case Qt.Key_0: canvas.centre(); return true
            case Qt.Key_A: controller.selectAll(); return true
            case Qt.Key_C: _copy(); return controller.hasSelection
            case Qt.Key_X:
                if (!controller.hasSelection)
                    return false
                _copy()
                controller.deleteSelected()
                return true
            case Qt.Key_V: _paste(); return true
            case Qt.Key_D: controller.duplicateSelected(); return controller.hasSelection
            case Qt.Key_1: _fit(true); return true
            case Qt.Key_2: _fit(false); return controller.hasSelection
            case Qt.Key_F: findBar.open(); return true
            // A link from the selected node, its target chosen on the canvas.
            case Qt.Key_L:
                if (controller.selectionCount !== 1)
                    return false
                controller.toggleLinkMode()
                canvas.forceActiveFocus(Qt.ShortcutFocusReason)
                return true
            case Qt.Key_Equal:
            case Qt.Key_Plus: canvas.zoomAbout(Qt.point(canvas.width / 2, canvas.height / 2), 1.25); return true
            case Qt.Key_Minus: canvas.zoomAbout(Qt.point(canvas.width / 2, canvas.height / 2), 0.8); return true
            }
            return false
        }
        switch (key) {
        case Qt.Key_F3:
            if (!findBar.visible || controller.findMatches.length === 0)
                return false
            _goToMatch(shift ? controller.findPrevious() : controller.findNext())
            return true
        case Qt.Key_Delete:
        case Qt.Key_Backspace:
            if (controller.selectedLink >= 0) {
                controller.deleteSelectedLink()
                return true
            }
            if (!controller.hasSelection)
                return false
            controller.deleteSelected()
            return true
        case Qt.Key_Escape:
            if (controller.linking)
                controller.toggleLinkMode()
            else if (controller.hasSelection || controller.selectedLink >= 0)
                controller.tapCanvas()
            else
                return false
            return true
        // The links of the selected node, one after another (Shift: backwards).
        case Qt.Key_K:
            return controller.selectNextLink(!shift)
        case Qt.Key_Left: controller.nudgeSelected(-step, 0); return controller.hasSelection
        case Qt.Key_Right: controller.nudgeSelected(step, 0); return controller.hasSelection
        case Qt.Key_Up: controller.nudgeSelected(0, -step); return controller.hasSelection
        case Qt.Key_Down: controller.nudgeSelected(0, step); return controller.hasSelection
        case Qt.Key_Return:
        case Qt.Key_Enter: {
            if (controller.selectedLink >= 0) {
                canvas.editLinkLabel()
                return true
            }
            const v = controller.hasSelection ? canvas.nodeView(controller.selectedId) : null
            if (!v)
                return false
            v.editAtEnd()
            return true
        }
        }
        return false
    }

    // The selected nodes to the system clipboard, as nodes and as text.
    function _copy() {
        if (controller.hasSelection)
            MapClipboard.copy(controller.selectionAsJsonCanvas(), controller.selectionAsText())
    }
    // Nodes from the clipboard, around the pointer when it is over the canvas.
    function _paste() {
        const at = canvas.pointerAt !== null ? canvas.pointerAt : canvas.viewCentre()
        const nodes = MapClipboard.canvas()
        if (nodes.length > 0 && controller.pasteJsonCanvas(nodes, at))
            return
        const text = MapClipboard.text()
        if (text.length > 0 && !controller.pasteJsonCanvas(text, at))
            controller.pasteText(text, at)
    }
    // Every node (`all`) or the selected ones in view, with a 48 px margin.
    Connections {
        target: canvas
        function onCentredChanged() {
            const r = controller.boundsOf(true)
            if (screen.fitOnOpen && canvas.centred && r.width > 0 && r.height > 0)
                canvas.showMapRect(r, 48, false, false)
        }
    }
    function _fit(all) {
        const r = controller.boundsOf(all)
        if (r.width > 0 && r.height > 0)
            canvas.showMapRect(r, 48, false)
    }
    // A match: the view glides to it, zooming out only when it does not fit.
    function _goToMatch(id) {
        if (id.length > 0)
            canvas.showMapRect(controller.boundsOf(false), 48, true)
    }
    // A new node takes the keys at once, so typing goes into its text.
    function _addNode() {
        controller.addNode()
        Qt.callLater(() => {
            const v = canvas.nodeView(controller.selectedId)
            if (v)
                v.editAtEnd()
        })
    }

    // Leaving saves once, whatever happened here.
    StackView.onRemoved: controller.leave()
    Component.onDestruction: {
        controller.leave()
        // Leaving the map drops the exporter, and with it the export.
        if (exporter.busy)
            Messages.show(qsTr("Exporten avbröts. Ingen fil skrevs."))
    }

    // Export as "png", "svg" or "canvas": a save dialog, then the file; the
    // snackbar says where it went or why it did not.
    readonly property var _exportKinds: ({
        png: { title: qsTr("Exportera som PNG"), filter: qsTr("PNG-bild (*.png)"), suffix: "png" },
        svg: { title: qsTr("Exportera som SVG"), filter: qsTr("SVG-bild (*.svg)"), suffix: "svg" },
        canvas: { title: qsTr("Exportera som JSON Canvas"), filter: qsTr("JSON Canvas (*.canvas)"), suffix: "canvas" }
    })
    function _export(kind) {
        const k = _exportKinds[kind]
        exportDialog.format = kind
        exportDialog.title = k.title
        exportDialog.nameFilters = [k.filter]
        exportDialog.defaultSuffix = k.suffix
        exportDialog.suggestedName = exporter.suggestedFileName(k.suffix)
        exportDialog.show()
    }
    // Made on a worker: the snackbar shows how far it has come, with a
    // button that cancels it.
    function _write(kind, file) {
        if (exporter.busy) {
            Messages.show(qsTr("Vänta tills exporten som pågår är klar."))
            return
        }
        exporter.fileName = decodeURIComponent(file.toString().replace(/^.*\//, ""))
        if (exporter.start(kind, file))
            exporter.showProgress()
    }

    function _manageTags() {
        tagsSheet.edit(controller.tags, tags => controller.setTags(tags))
    }
    function _renameMap() {
        renameDialog.ask(controller.title, text => controller.rename(text))
    }
    function _saveAsTemplate() {
        const blocker = controller.templateBlocker()
        if (blocker.length > 0) {
            Messages.show(blocker)
            return
        }
        templateDialog.ask(controller.title, (name, description) =>
                           controller.saveAsTemplate(controller.templateName(name), description))
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.colors.windowBackground
    }

    AuroraBackground {
        anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: parent.bottom }

        EditorCanvas {
            id: canvas
            objectName: "editorCanvas"
            anchors.fill: parent
            editor: controller
        }
    }

    Rectangle {
        id: topBar
        objectName: "editorTopBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64
        color: Theme.colors.windowBackground

        BackButton {
            id: back
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            onClicked: screen.StackView.view.pop()
        }

        T.AbstractButton {
            id: titleButton
            objectName: "titleButton"
            anchors { left: back.right; leftMargin: 8; right: findBar.visible ? findBar.left : actions.left
                      rightMargin: 8; verticalCenter: parent.verticalCenter }
            implicitHeight: 40
            hoverEnabled: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: controller.title
            Accessible.description: qsTr("Byt namn på kartan")
            onClicked: screen._renameMap()
            Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) titleButton.clicked() }
            Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) titleButton.clicked() }
            contentItem: Row {
                spacing: 6
                Text {
                    id: titleText
                    objectName: "editorTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, titleButton.width - 32)
                    // More than a title bar shows; a huge title is not laid out whole.
                    text: controller.title.length > 20000 ? controller.title.slice(0, 20000) : controller.title
                    elide: Text.ElideRight
                    // The app bar's title style, in bold.
                    font.pixelSize: Theme.font("appBarTitle").pixelSize
                    font.letterSpacing: Theme.font("appBarTitle").letterSpacing
                    font.weight: Font.Bold
                    color: Theme.colors.onSurface
                }
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "edit"
                    size: 16
                    color: Theme.colors.onSurfaceVariant
                    opacity: titleButton.hovered ? 1 : 0.7
                }
            }
            background: Item {
                Rectangle {
                    id: titleLayer
                    anchors.fill: parent
                    radius: 12
                    color: Theme.colors.onSurface
                    opacity: titleButton.pressed ? 0.12 : titleButton.hovered ? 0.06 : 0
                }
                FocusRing {
                    target: titleLayer
                    targetRadius: titleLayer.radius
                    shown: titleButton.visualFocus
                    border.color: Theme.colors.primary
                }
            }
        }

        // Find in the map (Ctrl+F): Enter or F3 goes to the next match,
        // Shift with either to the previous, Escape closes.
        Row {
            id: findBar
            objectName: "findBar"
            visible: false
            anchors { right: actions.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 8

            function open() {
                visible = true
                findField.forceActiveFocus()
                findField.selectAll()
                controller.findText = findField.text
            }
            function close() {
                visible = false
                controller.findText = ""
                canvas.forceActiveFocus()
            }

            AppTextField {
                id: findField
                objectName: "findField"
                width: Math.min(280, Math.max(140, screen.width * 0.25))
                symbol: "search"
                placeholderText: qsTr("Sök i kartan")
                Accessible.name: qsTr("Sök i kartan")
                topPadding: 8
                bottomPadding: 8
                onTextChanged: if (findBar.visible) controller.findText = text
                Keys.onPressed: event => {
                    const shift = (event.modifiers & Qt.ShiftModifier) !== 0
                    if (event.key === Qt.Key_Escape) {
                        findBar.close()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_F3) {
                        screen._goToMatch(shift ? controller.findPrevious() : controller.findNext())
                        event.accepted = true
                    }
                }
            }
            Text {
                objectName: "findCount"
                anchors.verticalCenter: parent.verticalCenter
                visible: controller.findText.length > 0
                text: controller.findMatches.length === 0 ? qsTr("Inga träffar")
                      : qsTr("%L1 av %L2").arg(Math.max(1, controller.findIndex + 1)).arg(controller.findMatches.length)
                font: Theme.font("bodyMedium")
                color: Theme.colors.onSurfaceVariant
            }
        }

        Row {
            id: actions
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 4

            IconButton {
                objectName: "linkButton"
                // A link runs from one node.
                visible: controller.selectionCount === 1
                symbol: controller.linking ? "close" : "timeline"
                symbolColor: controller.linking ? Theme.colors.primary : Theme.colors.onSurface
                toolTip: controller.linking ? qsTr("Klicka på en annan nod") : qsTr("Länka nod")
                onClicked: {
                    controller.toggleLinkMode()
                    // The keys choose the target on the canvas, as after Ctrl+L.
                    if (controller.linking)
                        canvas.forceActiveFocus(visualFocus ? Qt.TabFocusReason : Qt.MouseFocusReason)
                }
            }
            // What can be done with the selected link.
            IconButton {
                objectName: "linkLabelButton"
                visible: controller.selectedLink >= 0
                symbol: "label"
                toolTip: qsTr("Etikett på länken")
                onClicked: canvas.editLinkLabel()
            }
            IconButton {
                objectName: "arrowFromButton"
                visible: controller.selectedLink >= 0
                symbol: "west"
                symbolColor: controller.linkArrowFrom ? Theme.colors.primary : Theme.colors.onSurface
                toolTip: controller.linkArrowFrom ? qsTr("Ta bort pilen i början") : qsTr("Pil i början")
                Accessible.checkable: true
                Accessible.checked: controller.linkArrowFrom
                onClicked: controller.setLinkEnds(!controller.linkArrowFrom, controller.linkArrowTo)
            }
            IconButton {
                objectName: "arrowToButton"
                visible: controller.selectedLink >= 0
                symbol: "east"
                symbolColor: controller.linkArrowTo ? Theme.colors.primary : Theme.colors.onSurface
                toolTip: controller.linkArrowTo ? qsTr("Ta bort pilen i slutet") : qsTr("Pil i slutet")
                Accessible.checkable: true
                Accessible.checked: controller.linkArrowTo
                onClicked: controller.setLinkEnds(controller.linkArrowFrom, !controller.linkArrowTo)
            }
            IconButton {
                id: colorButton
                objectName: "colorButton"
                visible: controller.hasSelection || controller.selectedLink >= 0
                symbol: "palette"
                symbolColor: {
                    const c = controller.selectedLink >= 0 ? controller.linkColor : controller.selectionColor
                    return c.length > 0 ? NodeStyle.borderOf(c, Theme.dark, Theme.colors.onSurface) : Theme.colors.onSurface
                }
                toolTip: controller.selectedLink >= 0 ? qsTr("Länkens färg") : qsTr("Färg")
                onClicked: colorPicker.open()
                ColorPicker {
                    id: colorPicker
                    objectName: "colorPicker"
                    y: colorButton.height + 4
                    x: colorButton.width - width
                    current: controller.selectedLink >= 0 ? controller.linkColor : controller.selectionColor
                    onChosen: color => {
                        if (controller.selectedLink >= 0)
                            controller.setLinkColor(color)
                        else
                            controller.setSelectedColor(color)
                    }
                }
            }
            IconButton {
                objectName: "deleteLinkButton"
                visible: controller.selectedLink >= 0
                symbol: "delete_outline"
                toolTip: qsTr("Ta bort länk")
                onClicked: controller.deleteSelectedLink()
            }
            IconButton {
                objectName: "deleteButton"
                visible: controller.hasSelection
                symbol: "delete_outline"
                //: The delete button's tooltip: "Ta bort nod" for one selected node, "Ta bort noderna" for more.
                toolTip: qsTr("Ta bort %n noder", "", Math.max(1, controller.selectionCount))
                onClicked: controller.deleteSelected()
            }
            IconButton {
                objectName: "addButton"
                symbol: "add_circle_outline"
                toolTip: qsTr("Lägg till nod")
                onClicked: screen._addNode()
            }
            IconButton {
                id: menuButton
                objectName: "menuButton"
                symbol: "more_vert"
                //: The button that opens the editor's menu of further commands.
                toolTip: qsTr("Mer")
                // Enter or Space on the button the keys have reached opens
                // it as from the keyboard.
                onClicked: menu.openFrom(visualFocus)

                EditorMenu {
                    id: menu
                    objectName: "editorMenu"
                    y: menuButton.height + 4
                    x: menuButton.width - width
                    onChosen: value => {
                        if (value === "fit")
                            screen._fit(true)
                        else if (value === "tags")
                            screen._manageTags()
                        else if (value === "template")
                            screen._saveAsTemplate()
                        else if (value === "rename")
                            screen._renameMap()
                        else
                            screen._export(value)
                    }
                }
            }
        }
    }

    AppButton {
        id: fabAdd
        objectName: "fabAdd"
        anchors { right: parent.right; bottom: parent.bottom; margins: 24 }
        width: 56; height: 56
        cornerRadius: 28
        variant: "elevated"
        symbol: "add"
        Accessible.name: qsTr("Lägg till nod")
        onClicked: screen._addNode()
    }

    MapExporter {
        id: exporter
        objectName: "exporter"
        property string fileName: ""
        editor: controller
        function showProgress() {
            if (busy)
                Messages.showBusy(qsTr("Exporterar… %1 %").arg(Math.floor(progress * 100)), qsTr("Avbryt"))
        }
        onProgressChanged: showProgress()
        onFinished: (error, cancelled) => {
            if (error.length > 0 && !cancelled)
                Messages.showFailure(error)
            else
                Messages.show(cancelled ? qsTr("Exporten avbröts. Ingen fil skrevs.") : qsTr("Exporterad: %1").arg(fileName))
        }
    }
    Connections {
        target: Messages
        enabled: exporter.busy
        function onActionTriggered() { exporter.cancel() }
    }
    AppFileDialog {
        id: exportDialog
        objectName: "exportDialog"
        kind: "export"
        property string format: "png"
        fileMode: FileDialog.SaveFile
        // It says "Open" unless told.
        acceptLabel: qsTr("Spara")
        onChosen: file => screen._write(format, file)
    }

    TagsSheet { id: tagsSheet; objectName: "tagsSheet"; editor: controller }
    RenameDialog { id: renameDialog; objectName: "renameDialog" }
    SaveTemplateDialog { id: templateDialog; objectName: "templateDialog" }

    // A press anywhere outside the node field being typed in, the top bar
    // included, takes the focus from it (which ends the editing). Only
    // watches: the press goes on to whatever is under it.
    Item {
        anchors.fill: parent
        z: 1000
        PointHandler {
            acceptedButtons: Qt.AllButtons
            onActiveChanged: {
                if (!active)
                    return
                const focused = screen.Window.activeFocusItem
                if (!focused || focused.objectName !== "nodeField")
                    return
                let area = focused
                while (area && area.objectName !== "nodeFieldArea")
                    area = area.parent
                const p = area ? area.mapFromItem(null, point.scenePosition.x, point.scenePosition.y) : null
                if (!p || !area.contains(p))
                    canvas.forceActiveFocus(Qt.MouseFocusReason)
            }
        }
    }
}
