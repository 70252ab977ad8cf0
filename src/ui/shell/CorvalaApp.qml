// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvala

// The root view: one window, one navigation stack, the state and the theme for
// every screen below it.
ApplicationWindow {
    id: window

    // A file to import as a new map once the gallery shows (the command
    // line's); the intro is then skipped.
    property url openFile
    // Files waiting for the gallery: the command line's, a later start's, dropped ones.
    property var _waitingFiles: []

    // Placed before it shows: where it was last time, within the screen's
    // free area with the window manager's frame; placed again once the
    // frame is known.
    readonly property rect _placement: DesktopSettings.placement()
    x: _placement.x
    y: _placement.y
    width: _placement.width
    height: _placement.height
    minimumWidth: 420
    minimumHeight: 360
    visibility: DesktopSettings.maximized ? Window.Maximized : Window.AutomaticVisibility
    visible: true
    // The open screen may name itself: the editor names its map.
    readonly property string screenTitle: stack.currentItem && stack.currentItem.windowTitle
                                          ? stack.currentItem.windowTitle : ""
    title: screenTitle.length > 0 ? qsTr("%1 — Corvala").arg(screenTitle) : "Corvala"
    color: Theme.colors.windowBackground
    // The toolkit's own controls (Qt Quick's file dialog, scroll bars) draw
    // from the palette: the theme's roles, from the first control made.
    palette.window: Theme.colors.surface
    palette.windowText: Theme.colors.onSurface
    palette.base: Theme.colors.surfaceContainerLow
    palette.alternateBase: Theme.colors.surfaceContainer
    palette.text: Theme.colors.onSurface
    palette.button: Theme.colors.surfaceContainerHigh
    palette.buttonText: Theme.colors.onSurface
    palette.brightText: Theme.colors.onPrimary
    palette.highlight: Theme.colors.primary
    palette.highlightedText: Theme.colors.onPrimary
    palette.light: Theme.colors.surfaceContainerHigh
    palette.midlight: Theme.colors.surfaceContainerHighest
    palette.mid: Theme.colors.outlineVariant
    palette.dark: Theme.colors.outline
    palette.shadow: Theme.colors.scrim
    palette.placeholderText: Theme.colors.onSurfaceVariant
    palette.toolTipBase: Theme.colors.tooltipBackground
    palette.toolTipText: Theme.colors.inverseOnSurface
    palette.link: Theme.colors.primary

    // The theme follows the state's choice; Theme fades the colours itself.
    Binding {
        target: Theme
        property: "choice"
        value: AppState.theme
    }
    // The choice of the last run, and every change of it kept for the next.
    Component.onCompleted: {
        DesktopSettings.fitWhenShown(window)
        if (DesktopSettings.theme >= 0)
            AppState.setTheme(DesktopSettings.theme)
        if (openFile.toString().length > 0)
            importFiles([openFile])
    }
    Connections {
        target: AppState
        function onChanged() { DesktopSettings.theme = AppState.theme }
    }
    // Both devices changed one map: said once, whichever screen is open.
    Connections {
        target: AppState.sync
        function onTold(text) { Messages.showFailure(text) }
    }

    // Closing the window, by its button or Ctrl+Q, leaves the open screen as
    // its back control would: the editor saves its map.
    onClosing: {
        const screen = stack.currentItem
        if (screen && screen.editor)
            screen.editor.leave()
        DesktopSettings.keep(Qt.rect(x, y, width, height), visibility === Window.Maximized)
    }
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: window.close()
    }
    Shortcut {
        sequence: "F1"
        context: Qt.ApplicationShortcut
        onActivated: shortcutsDialog.open()
    }
    Connections {
        target: Help
        function onAboutRequested() { aboutDialog.open() }
        function onShortcutsRequested() { shortcutsDialog.open() }
    }

    // Files go to the gallery, whose import opens a map or says why not;
    // while the intro shows, the gallery takes its place first.
    function importFiles(files) {
        _waitingFiles = _waitingFiles.concat(Array.from(files))
        const gallery = stack.depth > 0 ? stack.get(0) : null
        if (gallery && gallery.importFiles)
            _handOverFile()
        else if (!stack.busy)
            stack.replace(stack.currentItem, homeScreen, {}, StackView.Immediate)
    }
    function _handOverFile() {
        const gallery = stack.depth > 0 ? stack.get(0) : null
        if (_waitingFiles.length === 0 || !gallery || !gallery.importFiles)
            return
        const files = _waitingFiles
        _waitingFiles = []
        gallery.importFiles(files)
    }

    // Another start of the program for the same data (Corvala opened again,
    // or a file opened from the desktop) hands over here; the program
    // raises the window.
    function showRequested(file) {
        if (file && file.toString().length > 0)
            importFiles([file])
    }

    // Files dragged from elsewhere: JSON Canvas files are imported, each a
    // new map, from whatever screen shows.
    function _canvasUrls(urls) {
        const out = []
        for (let i = 0; i < urls.length; ++i) {
            const u = urls[i].toString()
            if (/^file:/i.test(u) && /\.(canvas|json)$/i.test(u))
                out.push(urls[i])
        }
        return out
    }

    // Declared here, not in the intro, so that the gallery keeps its context
    // once the intro it replaces is destroyed.
    Component {
        id: homeScreen
        HomeScreen {}
    }

    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        // Given as a component, so that the stack owns the intro screen and
        // destroys it, timer and picture with it, once it has handed over.
        initialItem: Component { IntroScreen { next: homeScreen } }
        onCurrentItemChanged: window._handOverFile()

        // A screen that replaces another fades in over it.
        replaceEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
        }
        replaceExit: Transition {
            PauseAnimation { duration: 300 }
        }
    }

    DropArea {
        id: drop
        objectName: "fileDrop"
        anchors.fill: parent
        keys: ["text/uri-list"]
        property bool acceptable: false
        onEntered: drag => {
            acceptable = window._canvasUrls(drag.urls).length > 0
            drag.accepted = acceptable
        }
        onExited: acceptable = false
        onDropped: drop => {
            const files = window._canvasUrls(drop.urls)
            acceptable = false
            if (files.length === 0)
                return
            drop.acceptProposedAction()
            window.importFiles(files)
        }
    }
    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        anchors.margins: 8
        z: 900
        visible: drop.containsDrag && drop.acceptable
        radius: 16
        color: Qt.alpha(Theme.colors.primary, 0.08)
        border.color: Theme.colors.primary
        border.width: 2
        Rectangle {
            anchors.centerIn: parent
            width: dropText.implicitWidth + 48
            height: dropText.implicitHeight + 28
            radius: height / 2
            color: Theme.colors.primary
            BodyText {
                id: dropText
                anchors.centerIn: parent
                text: qsTr("Släpp för att importera som ny map")
                color: Theme.colors.onPrimary
            }
        }
    }

    AboutDialog { id: aboutDialog; objectName: "aboutDialog" }
    ShortcutsDialog { id: shortcutsDialog; objectName: "shortcutsDialog" }

    Snackbar {
        id: snackbar
        objectName: "snackbar"
        avoid: stack.currentItem && stack.currentItem.floatingButton ? stack.currentItem.floatingButton : null
    }
}
