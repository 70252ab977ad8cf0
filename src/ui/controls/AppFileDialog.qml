// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import QtQuick.Templates as T
import Corvala

// A file dialog for one kind of file ("export", "import"): it starts in the
// folder that kind was last chosen from, and keeps that folder for the next
// time. The desktop's own dialog shows where the platform offers one; Qt
// Quick's own otherwise, which is given the theme's colours, keeps the name
// typed into it as the folder changes and takes a typed path (absolute, ~/…
// or from the folder shown), and Enter in its name field does what its save
// button does. chosen(file) follows each acceptance.
FileDialog {
    id: dialog

    required property string kind
    // The file name a save dialog offers.
    property string suggestedName: ""
    // Qt Quick's own dialog, while it is the one showing (tests look into it).
    readonly property QtObject quickDialog: fallback.dialog

    signal chosen(url file)

    // The name field of Qt Quick's save dialog, or null.
    function nameField() { return fallback.nameField() }
    // The background of Qt Quick's path bar, or null.
    function pathBarBackground() { return fallback.pathBarBackground() }

    function show() {
        const folder = FileDialogMemory.folder(kind)
        currentFolder = folder
        const saving = fileMode === FileDialog.SaveFile
        if (saving && suggestedName.length > 0)
            selectedFile = FileDialogMemory.fileIn(folder, suggestedName)
        fallback.suffix = defaultSuffix
        fallback.typedName = saving ? suggestedName : ""
        open()
        if (fallback.attach(parentWindow))
            _colour(fallback.dialog)
    }

    // The toolkit's dialog draws from its palette: the theme's roles.
    function _colour(popup) {
        const c = Theme.colors
        const p = popup.palette
        p.window = c.surface
        p.windowText = c.onSurface
        p.base = c.surfaceContainerLow
        p.alternateBase = c.surfaceContainer
        p.text = c.onSurface
        p.button = c.surfaceContainerHigh
        p.buttonText = c.onSurface
        p.brightText = c.onPrimary
        p.highlight = c.primary
        p.highlightedText = c.onPrimary
        p.light = c.surfaceContainerHigh
        p.midlight = c.surfaceContainerHighest
        p.mid = c.outlineVariant
        p.dark = c.outline
        p.shadow = c.scrim
        p.placeholderText = c.onSurfaceVariant
        p.toolTipBase = c.tooltipBackground
        p.toolTipText = c.inverseOnSurface
        p.link = c.primary
        const bar = fallback.pathBarBackground()
        if (bar) {
            bar.color = c.surfaceContainerHighest
            bar.border.color = c.outlineVariant
        }
    }

    QuickFileDialog {
        id: fallback
        onNameAccepted: {
            const box = buttonBox()
            const button = box ? box.standardButton(T.Dialog.Open) || box.standardButton(T.Dialog.Save) : null
            if (button && button.enabled)
                button.clicked()
        }
    }

    onAccepted: {
        // A path typed into Qt Quick's dialog is read here as the user meant it.
        let file = selectedFile
        if (fallback.nameField() !== null && fallback.typedName.trim().length > 0)
            file = FileDialogMemory.resolve(fallback.typedName, currentFolder, defaultSuffix)
        fallback.detach()
        if (FileDialogMemory.isFolder(file)) {
            // A folder typed as the name: the dialog opens again there.
            FileDialogMemory.remember(kind, file)
            show()
            return
        }
        FileDialogMemory.remember(kind, file)
        chosen(file)
    }
    onRejected: fallback.detach()
}
