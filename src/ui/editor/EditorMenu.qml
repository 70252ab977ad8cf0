// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// The editor's "Mer" menu: tags, save as template, rename; then, past a line,
// the whole map in view and the exports. chosen(value) follows a pick, after
// the menu has closed.
//
// A desktop menu: opened from the keyboard (openFrom(true)) its first entry
// is highlighted and has the focus; Up and Down (round the ends), Home, End,
// Tab and Shift+Tab move the highlight over the entries, never the line, Enter and Space pick, Escape closes
// and gives the focus back to where it was. Opened by the pointer nothing is
// highlighted until a key or the pointer moves it; hovering and the keys
// share the one highlight. While it is open, no key reaches what lies below.
T.Menu {
    id: menu

    PopupName { popup: menu; name: qsTr("Mer") }

    signal chosen(string value)

    property string _picked: ""
    property bool _byKeyboard: false
    // What had the focus when the menu opened; it gets the focus back.
    property Item _returnTo: null

    function openFrom(byKeyboard) {
        _byKeyboard = byKeyboard
        const w = parent ? parent.Window.window : null
        _returnTo = w ? w.activeFocusItem : null
        open()
    }

    onAboutToShow: {
        _picked = ""
        currentIndex = -1
    }
    onOpened: {
        // The keys come to the list whatever is highlighted.
        contentItem.forceActiveFocus(Qt.PopupFocusReason)
        if (_byKeyboard)
            _highlight(_step(-1, 1))
    }
    onClosed: {
        const picked = _picked
        const back = _returnTo
        _picked = ""
        _returnTo = null
        // Unless a press outside closing the menu gave the focus to something else.
        const w = back ? back.Window.window : null
        const focus = w ? w.activeFocusItem : null
        if (back && back.visible && (!focus || focus === w.contentItem || _inside(focus)))
            back.forceActiveFocus(_byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        if (picked.length > 0)
            chosen(picked)
    }

    function _inside(item) {
        for (let i = item; i; i = i.parent)
            if (i === contentItem.parent)
                return true
        return false
    }

    // Only entries take the highlight; the separator is passed over.
    function _isEntry(index) {
        const item = itemAt(index)
        return item !== null && item.value !== undefined
    }
    // The entry `steps` entries from the one at `from` (+1 the next, -1 the
    // one before), round the ends; from -1 (none), +1 is the first and -1 the last.
    function _step(from, steps) {
        const n = count
        let i = from < 0 ? (steps > 0 ? -1 : n) : from
        // Bounded, should no entry be left.
        for (let left = Math.abs(steps), tries = n * (left + 1); left > 0 && tries > 0; --tries) {
            i = (((i + Math.sign(steps)) % n) + n) % n
            if (_isEntry(i))
                --left
        }
        return i
    }

    function _highlight(index) {
        const n = count
        if (n === 0 || !_isEntry(((index % n) + n) % n))
            return
        currentIndex = ((index % n) + n) % n
        // The focus follows, for screen readers, with the keyboard's look.
        const entry = itemAt(currentIndex)
        if (entry)
            entry.forceActiveFocus(Qt.TabFocusReason)
    }
    function _pick(index) {
        const entry = itemAt(index)
        if (entry)
            entry.triggered()
    }

    padding: 0
    topPadding: 8
    bottomPadding: 8
    // As wide as its longest entry, which differs by language.
    implicitWidth: Math.max(280, list.widest)
    // Inside the window, whatever the entries' width.
    margins: 8
    implicitHeight: list.contentHeight + topPadding + bottomPadding
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    component Entry: T.MenuItem {
        id: row
        required property string value
        property string symbol: ""
        objectName: "menu_" + value
        width: menu.width
        implicitWidth: leftPadding + implicitContentWidth + rightPadding
        implicitHeight: 48
        leftPadding: 16
        rightPadding: 16
        hoverEnabled: true
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
        onTriggered: {
            menu._picked = value
            menu.close()
        }
        contentItem: Row {
            spacing: 14
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: row.symbol
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.text
                font: Theme.font("bodyLarge")
                color: Theme.colors.onSurface
            }
        }
        background: Rectangle {
            color: Theme.colors.onSurface
            // The hovered entry is the highlighted one: the menu makes it current.
            opacity: row.down ? 0.12 : row.highlighted ? 0.08 : 0
        }
    }

    contentItem: ListView {
        id: list
        readonly property real widest: {
            let w = 0
            for (let i = 0; i < menu.count; ++i) {
                const entry = menu.itemAt(i)
                if (entry)
                    w = Math.max(w, entry.implicitWidth)
            }
            return w
        }
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: false
        currentIndex: menu.currentIndex
        // The menu whose items screen readers walk.
        Accessible.role: Accessible.PopupMenu
        Accessible.name: qsTr("Mer")

        Keys.onPressed: event => {
            const shift = (event.modifiers & Qt.ShiftModifier) !== 0
            switch (event.key) {
            case Qt.Key_Down: menu._highlight(menu._step(menu.currentIndex, 1)); break
            case Qt.Key_Up: menu._highlight(menu._step(menu.currentIndex, -1)); break
            case Qt.Key_Tab: menu._highlight(menu._step(menu.currentIndex, shift ? -1 : 1)); break
            case Qt.Key_Backtab: menu._highlight(menu._step(menu.currentIndex, -1)); break
            case Qt.Key_Home: menu._highlight(menu._step(-1, 1)); break
            case Qt.Key_End: menu._highlight(menu._step(-1, -1)); break
            // A highlighted entry with the focus takes its Space itself.
            case Qt.Key_Return:
            case Qt.Key_Enter:
            case Qt.Key_Space:
                if (!event.isAutoRepeat && menu.currentIndex >= 0)
                    menu._pick(menu.currentIndex)
                break
            case Qt.Key_Escape: menu.close(); break
            }
            // Nothing passes on to the canvas below.
            event.accepted = true
        }
    }

    background: Rectangle {
        radius: 12
        color: Theme.colors.surfaceContainerHigh
        border.width: 1
        border.color: Qt.alpha(Theme.colors.outline, 0.4)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 }
    }

    Entry { value: "tags"; symbol: "tag"; text: qsTr("Hantera taggar") }
    Entry { value: "template"; symbol: "bookmark_add"; text: qsTr("Spara som template") }
    Entry { value: "rename"; symbol: "edit"; text: qsTr("Döp om") }
    // The map's own entries above, the view and the exports below.
    T.MenuSeparator {
        objectName: "menuSeparator"
        width: menu.width
        implicitHeight: topPadding + implicitContentHeight + bottomPadding
        topPadding: 8
        bottomPadding: 8
        Accessible.role: Accessible.Separator
        Accessible.ignored: true
        contentItem: Rectangle {
            implicitHeight: 1
            color: Theme.colors.outlineVariant
        }
    }
    Entry { value: "fit"; symbol: "zoom_out_map"; text: qsTr("Visa hela kartan") }
    Entry { value: "png"; symbol: "image"; text: qsTr("Exportera som PNG…") }
    Entry { value: "svg"; symbol: "polyline"; text: qsTr("Exportera som SVG…") }
    Entry { value: "canvas"; symbol: "data_object"; text: qsTr("Exportera som JSON Canvas…") }
}
