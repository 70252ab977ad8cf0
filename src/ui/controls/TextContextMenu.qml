// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// The right-click menu of a text field: Cut, Copy, Paste and Select All. Its
// texts are the toolkit's own and, like its other built-in texts, English.
// Each entry is enabled only when it would do something. The field's
// selection is kept while the menu has the focus.
//
//   onPressed: (event) => { if (event.button === Qt.RightButton) menu.openAt(event.x, event.y) }
//   TextContextMenu { id: menu; field: myField }
T.Menu {
    id: menu

    // A TextField, TextArea, TextInput or TextEdit.
    required property Item field

    // Opens the menu at (x, y) in the field's coordinates.
    function openAt(x, y) {
        _start = field.selectionStart
        _end = field.selectionEnd
        _length = field.length
        _acted = false
        // The selection stays on show while the menu has the focus.
        _persistent = field.persistentSelection
        field.persistentSelection = true
        field.forceActiveFocus()
        popup(field, x, y)
    }

    property int _start: 0
    property int _end: 0
    property int _length: 0
    property bool _persistent: false
    property bool _acted: false
    readonly property bool _selected: _end > _start
    readonly property bool _readOnly: field.readOnly === true
    // A password shows dots: what is behind them is neither copied nor cut.
    readonly property bool _plain: field.echoMode === undefined || field.echoMode === TextInput.Normal

    // Gives the field back its focus and selection, then runs the action.
    function _run(action) {
        _acted = true
        field.forceActiveFocus()
        field.select(_start, _end)
        action()
    }

    // Closing without a choice hands the field back its focus and its
    // selection as they were. A press elsewhere that closed the menu still
    // moves the focus on afterwards.
    onClosed: {
        field.persistentSelection = _persistent
        if (_acted)
            return
        field.forceActiveFocus()
        if (_selected && field.selectionStart === field.selectionEnd)
            field.select(_start, _end)
    }

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    topPadding: 8
    bottomPadding: 8
    margins: 8
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    delegate: Entry {}

    component Entry: T.MenuItem {
        id: entry
        implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
        implicitHeight: 40
        leftPadding: 16
        rightPadding: 24
        font: Theme.font("bodyMedium")
        contentItem: Text {
            text: entry.text
            font: entry.font
            color: Theme.colors.onSurface
            opacity: entry.enabled ? 1 : 0.38
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            implicitWidth: 160
            color: Theme.colors.onSurface
            opacity: !entry.enabled ? 0 : entry.down ? 0.12 : entry.highlighted || entry.hovered ? 0.08 : 0
        }
    }

    contentItem: ListView {
        implicitHeight: contentHeight
        implicitWidth: contentWidth
        model: menu.contentModel
        interactive: false
        clip: true
        currentIndex: menu.currentIndex
    }

    background: Rectangle {
        implicitWidth: 160
        radius: 4
        color: Theme.colors.surfaceContainer
        ElevationShadow {
            anchors.fill: parent
            z: -1
            radius: parent.radius
            level: 2
        }
    }

    Entry {
        objectName: "cutItem"
        text: qsTr("Klipp ut")
        enabled: menu._selected && menu._plain && !menu._readOnly
        onTriggered: menu._run(() => menu.field.cut())
    }
    Entry {
        objectName: "copyItem"
        text: qsTr("Kopiera")
        enabled: menu._selected && menu._plain
        onTriggered: menu._run(() => menu.field.copy())
    }
    Entry {
        objectName: "pasteItem"
        text: qsTr("Klistra in")
        enabled: !menu._readOnly && menu.field.canPaste === true
        onTriggered: menu._run(() => menu.field.paste())
    }
    Entry {
        objectName: "selectAllItem"
        text: qsTr("Markera allt")
        enabled: menu._length > 0 && menu._end - menu._start < menu._length
        onTriggered: menu._run(() => menu.field.selectAll())
    }
}
