// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtTest
import Corvala

// The shared components, driven with the mouse and the keyboard as a user would.
TestCase {
    id: testCase
    name: "Components"
    width: 800
    height: 600
    when: windowShown

    Component { id: appButton; AppButton { x: 40; y: 40; text: "Spara" } }
    Component { id: iconButton; IconButton { x: 40; y: 80; symbol: "search"; toolTip: "Sök" } }
    Component { id: chip; AppChip { x: 40; y: 40; text: "projekt"; symbol: "sell" } }
    Component { id: textField; AppTextField { x: 40; y: 40; width: 300 } }
    Component { id: textArea; AppTextArea { x: 40; y: 40; width: 300; height: 120 } }
    Component { id: dialogComponent; ConfirmDialog {} }
    Component { id: snackbarComponent; Snackbar {} }
    // A screen's floating button, bottom right as the gallery's and the editor's.
    Component {
        id: floatingComponent
        AppButton { anchors { right: parent.right; bottom: parent.bottom; margins: 24 } text: "Skapa ny map"; symbol: "add" }
    }
    Component {
        id: sheetComponent
        BottomSheet {
            maxWidth: 640
            initialFraction: 0.78
            minFraction: 0.5
            maxFraction: 0.95
            dismissDistance: 80
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function centreOf(item) {
        return item.mapToItem(testCase.parent, item.width / 2, item.height / 2)
    }

    // ---- Buttons ------------------------------------------------------------

    function test_activation_data() {
        const rows = []
        const kinds = [
            { name: "filled", component: appButton, props: { variant: "filled" } },
            { name: "tonal", component: appButton, props: { variant: "tonal" } },
            { name: "outlined", component: appButton, props: { variant: "outlined" } },
            { name: "text", component: appButton, props: { variant: "text" } },
            { name: "elevated", component: appButton, props: { variant: "elevated" } },
            { name: "filled danger", component: appButton, props: { variant: "filled", danger: true } },
            { name: "icon", component: iconButton, props: {} },
            { name: "chip", component: chip, props: {} },
        ]
        for (const kind of kinds) {
            for (const enabled of [true, false]) {
                const props = Object.assign({ enabled: enabled }, kind.props)
                rows.push({ tag: kind.name + (enabled ? "" : " disabled"), component: kind.component,
                            props: props, enabled: enabled })
            }
        }
        return rows
    }

    // A click, Space, Return and Enter each activate once; a disabled button none of them.
    function test_activation(data) {
        const button = createTemporaryObject(data.component, testCase.parent, data.props)
        const clicks = spyOn(button, "clicked")
        mouseClick(button)
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(clicks.count, data.enabled ? 4 : 0)
    }

    function test_focusRingOnlyForKeyboardFocus() {
        const button = createTemporaryObject(appButton, testCase.parent)
        const ring = findChild(button, "focusRing")
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(ring.visible)
        button.focus = false
        verify(!ring.visible)
        mouseClick(button)
        verify(!ring.visible)
    }

    function test_iconButtonToolTipAfterHovering() {
        const button = createTemporaryObject(iconButton, testCase.parent)
        const tip = findChild(button, "hoverTip")
        mouseMove(button, button.width / 2, button.height / 2)
        tryVerify(() => button.hovered)
        // The tooltip waits for the pointer to rest, then names the action.
        verify(tip.delay > 0)
        verify(!tip.visible)
        tryCompare(tip, "visible", true, 2000)
        compare(tip.text, "Sök")
        mouseMove(testCase.parent, 700, 500)
        tryCompare(tip, "visible", false)
    }

    // ---- Text fields -------------------------------------------------------

    function test_fieldBorderFollowsFocus_data() {
        return [
            { tag: "text field", component: textField },
            { tag: "text area", component: textArea },
        ]
    }

    function test_fieldBorderFollowsFocus(data) {
        const field = createTemporaryObject(data.component, testCase.parent, { label: "Namn" })
        const frame = field.background
        compare(frame.border.width, 1)
        verify(Qt.colorEqual(frame.border.color, Theme.colors.outline))
        // Hovering changes nothing: only focus does.
        field.hoverEnabled = true
        mouseMove(field, 20, 10)
        tryVerify(() => field.hovered)
        verify(Qt.colorEqual(frame.border.color, Theme.colors.outline))

        mouseClick(field)
        verify(field.activeFocus)
        compare(frame.border.width, 1.5)
        verify(Qt.colorEqual(frame.border.color, Theme.colors.primary))

        keyClick(Qt.Key_A)
        compare(field.text, "a")
        field.focus = false
        compare(frame.border.width, 1)
        verify(Qt.colorEqual(frame.border.color, Theme.colors.outline))

        field.enabled = false
        verify(Qt.colorEqual(frame.border.color, "transparent"))
    }

    // The right-click menu: what each entry can do with the field as it is.
    function test_contextMenuEntries_data() {
        const rows = [
            { tag: "empty", text: "", select: [0, 0], enabled: [false, false, true, false] },
            { tag: "no selection", text: "hej du", select: [2, 2], enabled: [false, false, true, true] },
            { tag: "a selection", text: "hej du", select: [0, 3], enabled: [true, true, true, true] },
            { tag: "all selected", text: "hej du", select: [0, 6], enabled: [true, true, true, false] },
            { tag: "read only", text: "hej du", select: [0, 3], readOnly: true, enabled: [false, true, false, true] },
            { tag: "password", text: "hemligt", select: [0, 3], password: true, enabled: [false, false, true, true] },
        ]
        const out = []
        for (const kind of [{ name: "field", component: textField }, { name: "area", component: textArea }])
            for (const row of rows)
                if (!row.password || kind.name === "field")
                    out.push(Object.assign({}, row, { tag: kind.name + ", " + row.tag, component: kind.component }))
        return out
    }

    function test_contextMenuEntries(data) {
        const field = createTemporaryObject(data.component, testCase.parent)
        field.text = data.text
        if (data.readOnly)
            field.readOnly = true
        if (data.password)
            field.echoMode = TextInput.Password
        // Something to paste, whatever the test before left on the clipboard.
        const source = createTemporaryObject(textField, testCase.parent, { y: 200, text: "klipp" })
        source.selectAll()
        source.copy()
        field.forceActiveFocus()
        field.select(data.select[0], data.select[1])

        mousePress(field, 60, 20, Qt.RightButton)
        mouseRelease(field, 60, 20, Qt.RightButton)
        const menu = findChild(field, "contextMenu")
        tryCompare(menu, "opened", true)
        const entries = [0, 1, 2, 3].map(i => menu.itemAt(i))
        compare(entries.map(e => e.text), ["Klipp ut", "Kopiera", "Klistra in", "Markera allt"])
        compare(entries.map(e => e.enabled), data.enabled)
        // The right press moved neither the cursor nor the selection.
        compare([field.selectionStart, field.selectionEnd], data.select)
        menu.close()
        tryCompare(menu, "visible", false)
    }

    function menuOf(field) {
        mousePress(field, 60, 20, Qt.RightButton)
        mouseRelease(field, 60, 20, Qt.RightButton)
        const menu = findChild(field, "contextMenu")
        tryCompare(menu, "opened", true)
        return menu
    }

    function test_contextMenuFromTheMenuKey() {
        const field = createTemporaryObject(textArea, testCase.parent, { text: "hej du" })
        field.forceActiveFocus()
        field.select(0, 3)
        keyClick(Qt.Key_Menu)
        const menu = findChild(field, "contextMenu")
        tryCompare(menu, "opened", true)
        verify(menu.itemAt(1).enabled) // Copy: the selection came along
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "visible", false)
        verify(field.activeFocus)
        compare(field.selectedText, "hej")

        // A click on another field while the menu is open closes it and moves the focus there.
        const other = createTemporaryObject(textField, testCase.parent, { y: 200 })
        keyClick(Qt.Key_Menu)
        tryCompare(menu, "opened", true)
        mouseClick(other, 20, 20)
        tryCompare(menu, "visible", false)
        verify(other.activeFocus)
    }

    function test_contextMenuActions() {
        const field = createTemporaryObject(textField, testCase.parent, { text: "hej du" })
        field.forceActiveFocus()
        field.select(0, 4)

        mouseClick(menuOf(field).itemAt(0)) // Cut
        compare(field.text, "du")
        verify(field.activeFocus)

        field.cursorPosition = 2
        mouseClick(menuOf(field).itemAt(2)) // Paste
        compare(field.text, "duhej ")

        mouseClick(menuOf(field).itemAt(3)) // Select All
        compare(field.selectedText, "duhej ")
        mouseClick(menuOf(field).itemAt(1)) // Copy
        compare(field.text, "duhej ")
        field.cursorPosition = 0
        mouseClick(menuOf(field).itemAt(2))
        compare(field.text, "duhej duhej ")
    }

    function test_labelFloatsAndHintWaitsForIt_data() {
        return [
            { tag: "text field", component: textField },
            { tag: "text area", component: textArea },
        ]
    }

    // A resting label sits where the text goes, so the hint shows only once
    // the label has floated away; the label stays up while there is text.
    function test_labelFloatsAndHintWaitsForIt(data) {
        const field = createTemporaryObject(data.component, testCase.parent,
                                            { label: "Sök", placeholderText: "Titel eller tagg" })
        const label = findChild(field.background, "floatingLabel")
        const hint = findChild(field, "hint")
        waitForRendering(field)
        const restingY = label.y
        verify(!hint.visible)

        mouseClick(field)
        verify(hint.visible)
        tryVerify(() => label.y < restingY && label.scale < 1)

        keyClick(Qt.Key_X)
        verify(!hint.visible)
        field.focus = false
        verify(field.background.floated, "the label stays up while there is text")
        verify(label.y < restingY)

        field.clear()
        tryCompare(label, "y", restingY)
        compare(label.scale, 1)
    }

    function test_hintWithoutLabelShowsWhileEmpty() {
        const field = createTemporaryObject(textField, testCase.parent, { placeholderText: "Ny tagg" })
        const hint = findChild(field, "hint")
        verify(hint.visible)
        mouseClick(field)
        verify(hint.visible)
        keyClick(Qt.Key_B)
        verify(!hint.visible)
    }

    // ---- Confirmation dialog -----------------------------------------------

    function openDialog(onYes) {
        const dialog = createTemporaryObject(dialogComponent, testCase.parent)
        dialog.ask("Radera kartan?", "Kartan \"Resa\" raderas.", "Radera", true, onYes)
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function dialogButton(dialog, name) {
        return findChild(dialog.contentItem, name)
    }

    function test_answers_data() {
        return [
            { tag: "Escape", yes: false, act: dialog => keyClick(Qt.Key_Escape) },
            { tag: "click outside", yes: false, act: dialog => mouseClick(testCase.parent, 10, 10) },
            { tag: "Avbryt", yes: false, act: dialog => mouseClick(dialogButton(dialog, "cancelButton")) },
            { tag: "closed by the program", yes: false, act: dialog => dialog.close() },
            { tag: "confirm", yes: true, act: dialog => mouseClick(dialogButton(dialog, "confirmButton")) },
            { tag: "confirm twice", yes: true, act: dialog => {
                const confirm = dialogButton(dialog, "confirmButton")
                mouseClick(confirm)
                mouseClick(confirm)
            } },
            { tag: "Avbryt, then confirm while closing", yes: false, act: dialog => {
                mouseClick(dialogButton(dialog, "cancelButton"))
                mouseClick(dialogButton(dialog, "confirmButton"))
            } },
        ]
    }

    // Whatever way the dialog is left, it answers once; only confirming runs onYes.
    function test_answers(data) {
        let yeses = 0
        const dialog = openDialog(() => yeses++)
        const answers = spyOn(dialog, "answered")
        data.act(dialog)
        tryCompare(dialog, "visible", false)
        compare(answers.count, 1)
        compare(answers.signalArguments[0][0], data.yes)
        compare(yeses, data.yes ? 1 : 0)
    }

    // Enter presses the default button, which has the focus and its ring
    // from the opening: the confirm button where the action can be undone,
    // "Avbryt" where it cannot. Tab goes between the buttons; Escape is "Avbryt".
    function test_keys_data() {
        return [
            { tag: "undoable: Enter confirms", danger: false, keys: [Qt.Key_Return], yes: true },
            { tag: "undoable: keypad Enter confirms", danger: false, keys: [Qt.Key_Enter], yes: true },
            { tag: "undoable: Escape", danger: false, keys: [Qt.Key_Escape], yes: false },
            { tag: "undoable: Tab to Avbryt, Enter", danger: false, keys: [Qt.Key_Tab, Qt.Key_Return], yes: false },
            { tag: "undoable: Tab there and back, Space", danger: false, keys: [Qt.Key_Tab, Qt.Key_Tab, Qt.Key_Space], yes: true },
            { tag: "destructive: Enter cancels", danger: true, keys: [Qt.Key_Return], yes: false },
            { tag: "destructive: keypad Enter cancels", danger: true, keys: [Qt.Key_Enter], yes: false },
            { tag: "destructive: Escape", danger: true, keys: [Qt.Key_Escape], yes: false },
            { tag: "destructive: Tab to confirm, Enter", danger: true, keys: [Qt.Key_Tab, Qt.Key_Return], yes: true },
            { tag: "destructive: Shift+Tab to confirm, Enter", danger: true, keys: [Qt.Key_Backtab, Qt.Key_Return], yes: true },
            { tag: "permanent, not red: Enter cancels", danger: false, undoable: false, keys: [Qt.Key_Return], yes: false },
        ]
    }
    function test_keys(data) {
        let yeses = 0
        const dialog = createTemporaryObject(dialogComponent, testCase.parent)
        if (data.undoable !== undefined)
            dialog.undoable = data.undoable
        const answers = spyOn(dialog, "answered")
        dialog.ask("Flytta till papperskorg?", "", "Flytta", data.danger, () => yeses++)
        tryCompare(dialog, "opened", true)
        const cancel = dialogButton(dialog, "cancelButton"), confirm = dialogButton(dialog, "confirmButton")
        const first = data.danger || data.undoable === false ? cancel : confirm
        verify(first.activeFocus, "the default button has the focus")
        verify(findChild(first, "focusRing").visible, "and shows it")
        verify(!findChild(first === cancel ? confirm : cancel, "focusRing").visible)
        for (const key of data.keys)
            keyClick(key, key === Qt.Key_Backtab ? Qt.ShiftModifier : Qt.NoModifier)
        tryCompare(dialog, "visible", false)
        compare(answers.count, 1)
        compare(answers.signalArguments[0][0], data.yes)
        compare(yeses, data.yes ? 1 : 0)
    }

    // A yes is not remembered into the next opening, nor is its onYes.
    function test_eachOpeningAnswersAfresh() {
        let first = 0
        const dialog = openDialog(() => first++)
        const answers = spyOn(dialog, "answered")
        mouseClick(dialogButton(dialog, "confirmButton"))
        tryCompare(dialog, "visible", false)

        dialog.open()
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(answers.count, 2)
        compare(answers.signalArguments[1][0], false)
        compare(first, 1)
    }

    function test_bodyIsShownAsTyped_data() {
        return [
            { tag: "name in straight quotes", body: "\"Resa\" kan återställas från papperskorgen." },
            { tag: "markup stays text", body: "a <i>b</i> & \"<c>\"" },
        ]
    }

    function test_bodyIsShownAsTyped(data) {
        const dialog = createTemporaryObject(dialogComponent, testCase.parent, { body: data.body })
        const shown = findChild(dialog.contentItem, "confirmBody")
        compare(shown.text, data.body)
        compare(shown.textFormat, Text.PlainText)
    }

    // ---- Bottom sheet ------------------------------------------------------

    function openSheet(onValue) {
        const sheet = createTemporaryObject(sheetComponent, testCase.parent)
        sheet.show(onValue)
        tryCompare(sheet, "opened", true)
        return sheet
    }

    // Presses on the drag handle and moves the pointer by dy in steps, in
    // window coordinates; releases unless told to hold. Returns where it ended.
    function dragHandle(sheet, dy, hold) {
        const handle = findChild(sheet.background, "sheetHandle")
        const start = centreOf(handle)
        const end = Qt.point(start.x, start.y + dy)
        mousePress(testCase.parent, start.x, start.y)
        const steps = 8
        for (let i = 1; i <= steps; ++i)
            mouseMove(testCase.parent, start.x, start.y + dy * i / steps, -1, Qt.LeftButton)
        if (hold !== true)
            mouseRelease(testCase.parent, end.x, end.y)
        return end
    }

    function test_finishHandsBackTheValue_data() {
        return [
            { tag: "text", value: "Projekt" },
            { tag: "zero", value: 0 },
            { tag: "false", value: false },
            { tag: "object", value: { id: 7 } },
        ]
    }

    function test_finishHandsBackTheValue(data) {
        const got = []
        const sheet = openSheet(value => got.push(value))
        const finished = spyOn(sheet, "finished")
        sheet.finish(data.value)
        sheet.finish("sent later")
        tryCompare(sheet, "visible", false)
        compare(finished.count, 1)
        compare(finished.signalArguments[0][0], data.value)
        compare(got, [data.value])
    }

    function test_dismissals_data() {
        return [
            { tag: "Escape", act: sheet => keyClick(Qt.Key_Escape) },
            { tag: "tap outside", act: sheet => mouseClick(testCase.parent, 20, 20) },
            { tag: "drag down past the lowest height", act: sheet => dragHandle(sheet, 300) },
        ]
    }

    // Dismissing finishes with undefined, once, and runs no callback.
    function test_dismissals(data) {
        let calls = 0
        const sheet = openSheet(() => calls++)
        const finished = spyOn(sheet, "finished")
        data.act(sheet)
        tryCompare(sheet, "visible", false)
        compare(finished.count, 1)
        compare(finished.signalArguments[0][0], undefined)
        compare(calls, 0)
    }

    function test_dragStaysBetweenMinAndMax() {
        const sheet = openSheet()
        const windowHeight = testCase.height
        compare(sheet.height, Math.round(0.78 * windowHeight))

        // Up well past the top: held at the highest height, during and after the drag.
        let end = dragHandle(sheet, -140, true)
        fuzzyCompare(sheet.height, 0.95 * windowHeight, 1)
        mouseRelease(testCase.parent, end.x, end.y)
        fuzzyCompare(sheet.fraction, 0.95, 0.01)

        // Down to somewhere in between: rests there.
        dragHandle(sheet, 200)
        tryVerify(() => Math.abs(sheet.height - (0.95 * windowHeight - 200)) <= 2)
        verify(sheet.fraction > 0.5 && sheet.fraction < 0.95)

        // Down below the lowest height but short of dismissing: the sheet keeps
        // its lowest height and sinks, then comes back up to it.
        end = dragHandle(sheet, sheet.height - 0.5 * windowHeight + 40, true)
        fuzzyCompare(sheet.height, 0.5 * windowHeight, 1)
        verify(sheet.y > windowHeight - sheet.height + 30)
        mouseRelease(testCase.parent, end.x, end.y)
        tryVerify(() => Math.abs(sheet.y - (windowHeight - 0.5 * windowHeight)) <= 1)
        verify(sheet.visible)
        fuzzyCompare(sheet.fraction, 0.5, 0.001)
    }

    // ---- Snackbar ----------------------------------------------------------

    function test_snackbarShowsThenHides() {
        const bar = createTemporaryObject(snackbarComponent, testCase.parent, { timeout: 1000 })
        Messages.show("Kartan sparades")
        tryCompare(bar, "shown", true)
        verify(findChild(bar, "snackbarCard").visible)
        compare(bar.text, "Kartan sparades")

        // A new message replaces the first and gets a full timeout of its own.
        wait(600)
        Messages.show("Kartan kopierades")
        wait(600)
        verify(bar.shown)
        compare(bar.text, "Kartan kopierades")

        tryCompare(bar, "shown", false, 3000)
        verify(!findChild(bar, "snackbarCard").visible)
    }

    // A failure stays longer, and the longer its text the longer; the pointer
    // on it keeps it; its button closes it, and so does Escape.
    function test_failureStaysUntilReadOrClosed() {
        const bar = createTemporaryObject(snackbarComponent, testCase.parent, { timeout: 200, failureTimeout: 600 })
        const card = findChild(bar, "snackbarCard")
        Messages.show("Kartan sparades")
        verify(!findChild(bar, "snackbarClose").visible, "a plain message has no close button")
        compare(bar.duration, 200)
        const reason = "Kunde inte importera \"trasig.canvas\": Filen är inte en JSON Canvas-fil."
        Messages.showFailure(reason)
        compare(bar.text, reason)
        verify(bar.failure)
        // 50 ms for each character past 40.
        compare(bar.duration, 600 + 50 * (reason.length - 40))
        verify(bar.duration >= 2000)
        wait(900)
        verify(bar.shown, "still there after a plain message's time")

        // Pointed at, it stays past its time; left, it has its time again.
        tryVerify(() => card.opacity === 1)
        mouseMove(card, card.width / 2, card.height / 2)
        tryVerify(() => findChild(bar, "snackbarHover").hovered)
        wait(bar.duration + 300)
        verify(bar.shown, "kept while the pointer is on it")
        mouseMove(testCase.parent, 1, 1)
        tryCompare(bar, "shown", false, bar.duration + 2000)

        Messages.showFailure("Kunde inte spara")
        tryVerify(() => card.opacity === 1)
        const close = findChild(bar, "snackbarClose")
        verify(close.visible)
        mouseClick(close)
        tryCompare(bar, "shown", false, 1000)

        Messages.showFailure("Kunde inte spara")
        tryCompare(bar, "shown", true)
        keyClick(Qt.Key_Escape)
        tryCompare(bar, "shown", false, 1000)
        // Escape leaves a plain message alone (it is the screens' key then).
        Messages.show("Kartan sparades")
        keyClick(Qt.Key_Escape)
        compare(card.state, "shown")
        tryCompare(bar, "shown", true)
    }

    // Never over the screen's floating button: beside it where the whole
    // message fits on its left, else above it; at every width.
    function test_snackbarKeepsClearOfTheFloatingButton_data() {
        return [
            { tag: "wide, short message: beside", width: 800, text: "Importerad.", beside: true },
            { tag: "wide, long message: above", width: 800, beside: false,
              text: "Kunde inte importera \"en karta med ett mycket långt namn.canvas\": Filen är inte en JSON Canvas-fil." },
            { tag: "420 px, short message: above", width: 420, text: "Importerad.", beside: false },
            { tag: "420 px, long message: above, wrapped", width: 420, beside: false,
              text: "Kunde inte importera \"trasig.canvas\": Filen är inte en JSON Canvas-fil." },
        ]
    }
    function test_snackbarKeepsClearOfTheFloatingButton(data) {
        const area = createTemporaryQmlObject("import QtQuick; Item { width: %1; height: 600 }".arg(data.width), testCase.parent)
        const fab = createTemporaryObject(floatingComponent, area)
        const bar = createTemporaryObject(snackbarComponent, area, { avoid: fab })
        const card = findChild(bar, "snackbarCard")
        Messages.showFailure(data.text)
        tryVerify(() => card.opacity === 1)
        const f = fab.mapToItem(area, 0, 0)
        const apartNow = () => {
            const c = card.mapToItem(area, 0, 0), f = fab.mapToItem(area, 0, 0)
            return c.x + card.width <= f.x || f.x + fab.width <= c.x
                   || c.y + card.height <= f.y || f.y + fab.height <= c.y
        }
        // The card's last step upwards.
        tryVerify(() => apartNow() && (card.mapToItem(area, 0, 0).y + card.height <= f.y) === !data.beside, 1000)
        const c = card.mapToItem(area, 0, 0)
        const apart = apartNow()
        verify(apart, "card %1,%2 %3×%4, button %5,%6 %7×%8".arg(c.x).arg(c.y).arg(card.width).arg(card.height)
                      .arg(f.x).arg(f.y).arg(fab.width).arg(fab.height))
        verify(c.x >= 16 && c.x + card.width <= data.width - 16, "inside the window")
        compare(c.y + card.height <= f.y, !data.beside)
        // The button gone (the trash shows), the message goes down to the edge.
        fab.visible = false
        tryCompare(card.anchors, "bottomMargin", 24)
    }

    // Long work: the message stays past the timeout and updates in place; its
    // button says so; the next plain message takes over and hides it in time.
    function test_busyMessageStaysWithItsAction() {
        const bar = createTemporaryObject(snackbarComponent, testCase.parent, { timeout: 300 })
        const pressed = spyOn(Messages, "actionTriggered")
        Messages.showBusy("Exporterar… 10 %", "Avbryt")
        tryCompare(bar, "shown", true)
        wait(600)
        verify(bar.shown)
        Messages.showBusy("Exporterar… 60 %", "Avbryt")
        compare(bar.text, "Exporterar… 60 %")
        const action = findChild(bar, "snackbarAction")
        verify(action.visible)
        mouseClick(action)
        compare(pressed.count, 1)
        Messages.show("Exporten avbröts. Ingen fil skrevs.")
        verify(!action.visible)
        tryCompare(bar, "shown", false, 3000)
    }
}
