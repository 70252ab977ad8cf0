// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Shapes
import Corvala

// The gallery of maps, and the screen the user returns to from everywhere. Its
// rules are HomeController's, which follows AppState; the trash view is
// switched from the side drawer.
Item {
    id: screen

    property Component editorPage: Component { EditorScreen {} }
    property Component loginPage: Component { LoginScreen {} }

    property bool searchOpen: false
    // Kept clear by the window's messages.
    readonly property Item floatingButton: newMapButton

    function _login() {
        if (screen.StackView.view)
            screen.StackView.view.push(loginPage)
    }

    function _newMap() {
        picker.show(map => home.saveNewMap(map))
    }

    // Ctrl+N opens the template picker, unless a text field has the keys;
    // Ctrl+F the search, from the search field too. Escape outside the field
    // also ends the search.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_N && event.modifiers === Qt.ControlModifier && !home.showingTrash
                && !picker.visible) {
            event.accepted = true
            screen._newMap()
        } else if (event.key === Qt.Key_F && event.modifiers === Qt.ControlModifier) {
            event.accepted = true
            screen._openSearch()
        } else if (event.key === Qt.Key_Escape && screen.searchOpen) {
            event.accepted = true
            screen._closeSearch()
        }
    }
    StackView.onActivated: screen.forceActiveFocus()

    function _openSearch() {
        home.prepareSearch()
        searchOpen = true
        // The header grows by the field: laid out now, so that the view
        // shows all of it and not the first row where it was.
        grid.headerItem.forceLayout()
        grid.forceLayout()
        grid.positionViewAtBeginning()
        grid.headerItem.focusSearch()
    }

    // Clears the search and gives the keys back to the gallery.
    function _closeSearch() {
        home.searchText = ""
        searchOpen = false
        screen.forceActiveFocus()
    }

    function _clearSearch() {
        home.searchText = ""
        if (searchOpen)
            grid.headerItem.focusSearch()
    }

    function _importCanvas() {
        importDialog.show()
    }

    // A file named on the command line, handed over by a later start or
    // dropped on the window: imported as the drawer's import would.
    function importFile(file) {
        importFiles([file])
    }

    // The map opens over the gallery, whatever was over it before leaving
    // as its back control would (the editor saves its map). One just
    // imported opens showing all its nodes.
    function _open(map) { _openEditor(map, false) }
    function _openImported(map) { _openEditor(map, true) }
    function _openEditor(map, fitOnOpen) {
        const view = screen.StackView.view
        if (!view)
            return
        if (view.currentItem !== screen)
            view.pop(screen, StackView.Immediate)
        view.push(editorPage, { mapId: map.id, fitOnOpen: fitOnOpen })
    }

    function _confirmSendToTrash(mapRef, title) {
        confirm.ask(qsTr("Flytta till papperskorg?"), qsTr("\"%1\" kan återställas från papperskorgen.").arg(title),
                    //: The confirming button: move (the map to the trash).
                    qsTr("Flytta"),
                    false, () => home.sendToTrash(mapRef.id))
    }

    function _confirmDeleteForever(mapRef, title) {
        confirm.ask(qsTr("Ta bort permanent?"), qsTr("\"%1\" raderas helt. Detta kan inte ångras.").arg(title), qsTr("Ta bort"),
                    true, () => home.deleteForever(mapRef.id))
    }

    function _confirmEmpty() {
        confirm.ask(qsTr("Töm papperskorgen?"), home.emptyTrashBody,
                    //: The confirming button: empty (the trash), for good.
                    qsTr("Töm"), true, () => home.emptyTrash())
    }

    // The Tab walk: the header's controls, then the cards in the gallery's
    // order, then the add button. The view keeps its cards in any order
    // among its children (it reuses them), so the walk between cards, and
    // into and out of them, is made here rather than left to the chain of
    // items; where the chain lands on a card or the header's end anyway,
    // the walk is put right by where the focus came from.
    property bool _walking: false
    property Item _focusNow: null
    property Item _focusBefore: null
    Connections {
        target: screen.Window.window
        function onActiveFocusItemChanged() {
            screen._focusBefore = screen._focusNow
            screen._focusNow = screen.Window.activeFocusItem
        }
    }
    function _inside(item, area) {
        for (let it = item; it; it = it.parent)
            if (it === area)
                return true
        return false
    }
    function focusCard(index) {
        if (index < 0 || index >= grid.count)
            return false
        grid.positionViewAtIndex(index, GridView.Contain)
        const cell = grid.itemAtIndex(index)
        if (!cell)
            return false
        _walking = true
        cell.card.forceActiveFocus(Qt.TabFocusReason)
        _walking = false
        return true
    }
    function _tabFrom(index, forward) {
        if (!focusCard(forward ? index + 1 : index - 1))
            _cardsEnd(forward)
    }
    function _cardsEnd(forward) {
        if (forward) {
            if (newMapButton.visible)
                newMapButton.forceActiveFocus(Qt.TabFocusReason)
            else
                grid.headerItem.focusFirst()
        } else {
            grid.headerItem.focusLast()
        }
    }
    // A card or the header's end reached by the chain of items.
    function _arrived(item) {
        if (_walking)
            return
        Qt.callLater(() => {
            if (!item.activeFocus)
                return
            const header = grid.headerItem
            const fromAbove = _focusBefore === null || (_inside(_focusBefore, header) && _focusBefore !== header.cardsEntry)
            if (fromAbove) {
                if (!focusCard(0))
                    _cardsEnd(true)
            } else if (item === header.cardsEntry && _focusBefore !== null && _focusBefore.isMapCard) {
                header.focusLast()
            } else if (!focusCard(grid.count - 1)) {
                header.focusLast()
            }
        })
    }

    HomeController {
        id: home
        state: AppState
        onMapCreated: map => screen._open(map)
        onFailed: message => Messages.showFailure(message)
    }

    AuroraBackground {
        anchors.fill: parent

        GridView {
            id: grid
            objectName: "mapGrid"

            // W: the width the cells share, inside the side margins.
            readonly property real cellArea: width - 48
            readonly property int columns: home.columnsFor(cellArea)

            anchors.fill: parent
            leftMargin: 24
            rightMargin: 8
            model: home.maps
            cellWidth: (cellArea + 16) / columns
            cellHeight: (cellWidth - 16) / 1.05 + 16
            boundsBehavior: Flickable.DragOverBounds
            // No current cell: a view gives its current cell the focus as
            // rows come and go, which would take it from the search field.
            currentIndex: -1
            reuseItems: true
            // While it scrolls, a row ahead each way, where the cards take
            // their maps one a frame; at rest no more cells than show, so
            // that a new list (a search, a tag) makes only those.
            cacheBuffer: cardPool.scrolling ? Math.ceil(cellHeight) : 0
            // Cards stay on whole pixels while they move (see the delegate).
            pixelAligned: true
            clip: true
            ScrollBar.vertical: ScrollBar {}

            header: Column {
                width: grid.cellArea
                bottomPadding: 4

                function focusSearch() {
                    searchBar.field.forceActiveFocus()
                    searchBar.field.selectAll()
                }
                readonly property Item cardsEntry: cardsEntry
                function focusFirst() { homeHeader.focusFirst() }
                // The header's last stop: its chain, from the menu button on, up to the cards.
                function focusLast() {
                    let last = null
                    let it = homeHeader.firstStop
                    for (let n = 0; it && n < 500 && screen._inside(it, this) && it !== cardsEntry; ++n) {
                        last = it
                        it = it.nextItemInFocusChain(true)
                    }
                    if (last)
                        last.forceActiveFocus(Qt.BacktabFocusReason)
                }

                HomeHeader {
                    id: homeHeader
                    width: parent.width
                    onMenuRequested: drawer.open()
                    onLoginRequested: screen._login()
                    onSearchRequested: screen.searchOpen ? screen._closeSearch() : screen._openSearch()
                }
                MapSearchBar {
                    id: searchBar
                    objectName: "searchBar"
                    width: parent.width
                    visible: screen.searchOpen
                    text: home.searchText
                    onTextChanged: home.searchText = text
                    onCloseRequested: screen._closeSearch()
                }
                TagFilterRow {
                    objectName: "tagRow"
                    width: parent.width
                    controller: home
                    visible: home.tagRowShown
                }
                TrashHeader {
                    objectName: "trashHeader"
                    width: parent.width
                    controller: home
                    visible: home.trashHeaderShown
                    onEmptyRequested: screen._confirmEmpty()
                }
                // Where the chain of items passes from the header to the cards;
                // no height, so that the cards stay where they were.
                Item {
                    id: cardsEntry
                    objectName: "cardsEntry"
                    width: 1
                    height: 0
                    activeFocusOnTab: true
                    Accessible.ignored: true
                    onActiveFocusChanged: if (activeFocus) screen._arrived(cardsEntry)
                }
            }

            // A cell for each map in view, holding a card lent by the pool
            // below: this view makes a new cell for every map that scrolls
            // in, even when asked to reuse them, and a cell costs far less to
            // make than a card. The cell hands its map's data to its card.
            delegate: Item {
                id: cell
                required property int index
                required property var map
                required property string title
                required property var tags
                required property int nodeCount
                required property int edgeCount
                required property string dateText

                width: grid.cellWidth
                height: grid.cellHeight

                property Item card: null
                readonly property bool isCell: true
                Component.onCompleted: card = cardPool.lend(cell)
                // The view takes a cell out of the window before it destroys
                // it: the card goes back first, keeping its pictures.
                onParentChanged: if (parent === null) cardPool.takeBack(cell)
                Component.onDestruction: if (cardPool) cardPool.takeBack(cell)
                GridView.onPooled: cardPool.takeBack(cell)
                GridView.onReused: card = cardPool.lend(cell)
                onMapChanged: if (card) card.map = map
                onTitleChanged: if (card) card.title = title
                onTagsChanged: if (card) card.tags = tags
                onNodeCountChanged: if (card) card.nodeCount = nodeCount
                onEdgeCountChanged: if (card) card.edgeCount = edgeCount
                onDateTextChanged: if (card) card.dateText = dateText
                onXChanged: cardPool.place(card, cell)
                onYChanged: cardPool.place(card, cell)
                onWidthChanged: cardPool.place(card, cell)
                onHeightChanged: cardPool.place(card, cell)
            }

            footer: Item {
                width: grid.cellArea
                // With nothing to show, the empty state fills the rest of the window.
                height: home.maps.count === 0 ? Math.max(360, grid.height - (grid.headerItem ? grid.headerItem.height : 0))
                                         : 120 + 8

                EmptyHome {
                    objectName: "emptyHome"
                    anchors.centerIn: parent
                    visible: home.placeholder === HomeController.NoMaps
                    onCreate: screen._newMap()
                }
                EmptyTrash {
                    objectName: "emptyTrash"
                    anchors.centerIn: parent
                    visible: home.placeholder === HomeController.EmptyTrash
                }
                NoSearchMatch {
                    objectName: "noSearchMatch"
                    anchors.centerIn: parent
                    maxWidth: parent.width - 32
                    visible: home.placeholder === HomeController.NoSearchMatch
                    searchText: home.searchNeedle
                    onClearRequested: screen._clearSearch()
                }
            }
        }
    }

    // Cards not lent to a cell, kept to be lent again. A card is never a
    // child of its cell: it lies over the cell in the view's content and
    // comes back here before the view lets the cell go, so that it stays
    // in the window and keeps its pictures.
    //
    // A card lent to a cell in view shows its map at once. One lent to a
    // cell still below or above the view (the view makes those a row
    // ahead) waits its turn: it has its thumbnail drawn first, and one card
    // a frame takes its map, so that a row coming in is drawn over several
    // frames instead of in one, and each card once, not again when its
    // thumbnail arrives.
    Item {
        id: cardPool
        objectName: "cardPool"
        visible: false
        // How many cards were ever made (tests).
        property int made: 0
        property var _free: []
        // Cards lent to a cell out of view, still showing what they showed before.
        property var _waiting: []
        property int waitingCount: 0
        // Two rows: the view makes the cells of a row coming in before it
        // lets go of those of the row going out.
        readonly property int _keep: 2 * grid.columns

        // Cards lent to cells, to be checked against the view's cells.
        property var _lent: []
        property int lentCount: 0

        function lend(cell) {
            if (cell.card && cell.card.host === cell)
                return cell.card
            let card = _free.pop()
            if (!card) {
                card = pooledCard.createObject(cardPool)
                ++made
            }
            card.host = cell
            _lent.push(card)
            lentCount = _lent.length
            card.parent = grid.contentItem
            place(card, cell)
            card.visible = true
            if (_inView(cell))
                _show(card)
            else
                _wait(card)
            return card
        }
        function _show(card) {
            const cell = card.host
            if (card.waiting) {
                card.waiting = false
                const i = _waiting.indexOf(card)
                if (i >= 0) {
                    _waiting.splice(i, 1)
                    waitingCount = _waiting.length
                }
            }
            if (!cell)
                return
            card.map = cell.map
            card.title = cell.title
            card.tags = cell.tags
            card.nodeCount = cell.nodeCount
            card.edgeCount = cell.edgeCount
            card.dateText = cell.dateText
        }
        function _wait(card) {
            card.prepare(card.host.map)
            if (card.waiting)
                return
            card.waiting = true
            card.waitingSince = _frames
            _waiting.push(card)
            waitingCount = _waiting.length
        }
        property int _frames: 0
        // Any part of the cell inside the view.
        function _inView(cell) {
            return cell.y + cell.height > grid.contentY && cell.y < grid.contentY + grid.height
        }
        // Cards scrolled into view take their maps before this frame is drawn.
        function showInView() {
            for (let i = _waiting.length - 1; i >= 0; --i) {
                const card = _waiting[i]
                if (card.host && _inView(card.host))
                    _show(card)
            }
        }
        // On whole pixels: a card is shown from a picture of itself, which
        // would blur anywhere else.
        function place(card, cell) {
            if (!card || card.host !== cell)
                return
            card.x = Math.round(cell.x)
            card.y = Math.round(cell.y)
            card.width = Math.round(cell.x + cell.width - 16) - card.x
            card.height = Math.round(cell.y + cell.height - 16) - card.y
            if (card.waiting && _inView(cell))
                _show(card)
        }
        function takeBack(cell) {
            const card = cell.card
            cell.card = null
            if (!card || card.host !== cell)
                return
            _return(card)
        }
        function _return(card) {
            const i = _lent.indexOf(card)
            if (i >= 0) {
                _lent.splice(i, 1)
                lentCount = _lent.length
            }
            card.host = null
            if (card.waiting)
                _show(card)
            card.focus = false
            card.visible = false
            card.parent = cardPool
            if (_free.length < _keep)
                _free.push(card)
            else
                card.destroy()
        }

        // The view lets go of a cell whose map left the list (a search, a
        // filter, the trash) without always pooling, destroying or taking it
        // out of the window: it may merely stop drawing it, and a card lying
        // over it would stay on screen. So once the view has taken the
        // list's change, every card whose cell is no longer the view's cell
        // of its index goes back.
        function reconcile() {
            grid.forceLayout()
            for (const card of _lent.slice()) {
                const cell = card.host
                if (!cell || cell.index < 0 || grid.itemAtIndex(cell.index) !== cell) {
                    if (cell && cell.card === card)
                        cell.card = null
                    _return(card)
                }
            }
            // And a cell the view takes up again for a map back in the list
            // gets a card.
            const items = grid.contentItem.children
            for (let i = 0; i < items.length; ++i) {
                const item = items[i]
                if (item.isCell && !item.card && item.index >= 0 && grid.itemAtIndex(item.index) === item)
                    item.card = lend(item)
            }
        }
        property bool _reconcileDue: false
        function reconcileLater() {
            if (_reconcileDue)
                return
            _reconcileDue = true
            Qt.callLater(() => { cardPool._reconcileDue = false; cardPool.reconcile() })
        }

        // Set by every scroll step, until a moment passes without one.
        property bool scrolling: false
        Timer {
            id: scrollEnd
            interval: 400
            onTriggered: cardPool.scrolling = false
        }

        FrameAnimation {
            running: cardPool.waitingCount > 0
            // The first card whose thumbnail is ready; one whose thumbnail is
            // late does not wait for it more than a few frames.
            onTriggered: {
                const waiting = cardPool._waiting
                ++cardPool._frames
                if (waiting.length === 0)
                    return
                let next = waiting.find(card => card.prepared)
                if (!next && cardPool._frames - waiting[0].waitingSince > 8)
                    next = waiting[0]
                if (next)
                    cardPool._show(next)
            }
        }
    }
    Connections {
        target: home.maps
        function onRowsRemoved() { cardPool.reconcileLater() }
        function onRowsMoved() { cardPool.reconcileLater() }
        function onRowsInserted() { cardPool.reconcileLater() }
        function onModelReset() { cardPool.reconcileLater() }
        function onLayoutChanged() { cardPool.reconcileLater() }
    }
    Connections {
        target: grid
        function onCountChanged() { cardPool.reconcileLater() }
        function onContentYChanged() {
            cardPool.showInView()
            cardPool.scrolling = true
            scrollEnd.restart()
        }
        function onHeightChanged() { cardPool.showInView() }
    }
    Component {
        id: pooledCard
        MapCard {
            id: card
            // The cell it is lent to, until the view lets that cell go.
            property Item host: null
            // Lent to a cell out of view, its map not yet shown.
            property bool waiting: false
            property int waitingSince: 0
            readonly property bool isMapCard: true
            inTrash: home.showingTrash
            // Waiting, it still shows its last map, off screen; what a screen
            // reader finds at its cell is the map of that cell, in the
            // gallery's order. (Hiding it instead would change the tree
            // under a reader for a frame or two as each row comes in.)
            Accessible.name: waiting && host ? spokenName(host.title, host.nodeCount, host.edgeCount)
                                             : spokenName(title, nodeCount, edgeCount)
            Accessible.description: spokenDescription(waiting && host ? host.dateText : dateText)
            onOpen: screen._open(map)
            onTrash: screen._confirmSendToTrash(map, title)
            onRestore: home.restoreFromTrash(map.id)
            onDeleteForever: screen._confirmDeleteForever(map, title)
            onActiveFocusChanged: if (activeFocus) { if (waiting) cardPool._show(card); screen._arrived(card) }
            // Shift+Tab comes as Backtab, or as Tab with Shift.
            Keys.onTabPressed: event => { if (host) screen._tabFrom(host.index, (event.modifiers & Qt.ShiftModifier) === 0) }
            Keys.onBacktabPressed: { if (host) screen._tabFrom(host.index, false) }
        }
    }

    AppButton {
        id: newMapButton
        objectName: "newMapButton"
        anchors { right: parent.right; bottom: parent.bottom; margins: 24 }
        visible: !home.showingTrash
        variant: "elevated"
        symbol: "add"
        text: qsTr("Skapa ny map")
        onClicked: screen._newMap()
    }

    AppDrawer {
        id: drawer
        objectName: "appDrawer"
        onLoginRequested: screen._login()
        onImportRequested: screen._importCanvas()
    }

    AppFileDialog {
        id: importDialog
        objectName: "importDialog"
        kind: "import"
        title: qsTr("Importera JSON Canvas")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("JSON Canvas (*.canvas *.json)"), qsTr("Alla filer (*)")]
        onChosen: file => screen._import(file)
    }

    // Read on a worker, one file after the other: until they are done, the
    // snackbar says which and offers to cancel. One imported map opens in
    // the editor; of several the gallery shows the new cards and the
    // snackbar counts them. A refused file is named with why.
    property bool _importing: false
    property var _queue: []
    property int _importCount: 0
    property int _importedCount: 0
    property string _importedId: ""
    property var _importFailures: []
    function importFiles(files) {
        const list = []
        for (let i = 0; i < files.length; ++i)
            list.push(files[i])
        if (list.length === 0)
            return
        _queue = _queue.concat(list)
        _importCount += list.length
        if (!_importing)
            _importNext()
    }
    function _import(file) {
        importFiles([file])
    }
    function _importNext() {
        const file = _queue[0]
        _queue = _queue.slice(1)
        _importing = true
        Messages.showBusy(qsTr("Importerar %1…").arg(decodeURIComponent(file.toString().replace(/^.*\//, ""))),
                          qsTr("Avbryt"))
        AppState.importJsonCanvasFile(file)
    }
    function _importDone() {
        if (_queue.length > 0) {
            _importNext()
            return
        }
        const count = _importCount, imported = _importedCount, id = _importedId, failures = _importFailures
        _importing = false
        _importCount = 0
        _importedCount = 0
        _importedId = ""
        _importFailures = []
        if (count <= 1) {
            if (failures.length > 0) {
                Messages.showFailure(failures[0])
            } else if (id.length > 0) {
                Messages.show(qsTr("Importerad."))
                screen._openImported({ id: id })
            }
        } else if (failures.length > 0) {
            Messages.showFailure([qsTr("%L1 av %L2 filer importerades.").arg(imported).arg(count)].concat(failures).join("\n"))
        } else {
            Messages.show(qsTr("%Ln maps importerades.", "", imported))
        }
    }
    Connections {
        target: AppState
        function onJsonCanvasImported(mapId) {
            ++screen._importedCount
            screen._importedId = mapId
            screen._importDone()
        }
        function onImportFailed(message) {
            screen._importFailures = screen._importFailures.concat([message])
            screen._importDone()
        }
        // Cancelling stops the files still waiting too.
        function onImportCancelled() {
            screen._queue = []
            screen._importing = false
            screen._importCount = 0
            screen._importedCount = 0
            screen._importedId = ""
            screen._importFailures = []
            Messages.show(qsTr("Importen avbröts."))
        }
    }
    Connections {
        target: Messages
        enabled: screen._importing
        function onActionTriggered() { AppState.cancelImport() }
    }

    ConfirmDialog { id: confirm; objectName: "confirmDialog" }
    TemplatePickerSheet { id: picker; objectName: "templatePicker"; controller: home }
}
