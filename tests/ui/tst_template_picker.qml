// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtTest
import Corvala

// The template picker on its own, in a window part of a given width.
TestCase {
    id: testCase
    name: "TemplatePicker"
    width: 1000
    height: 800
    when: windowShown

    Component {
        id: hostComponent
        Item {
            property alias sheet: picker
            height: testCase.height
            HomeController { id: home; state: AppState }
            TemplatePickerSheet { id: picker; parent: parent; controller: home }
        }
    }

    function init() {
        fixture.clear()
    }

    function openPicker(width, properties) {
        const host = createTemporaryObject(hostComponent, testCase, { width: width })
        const sheet = host.sheet
        for (const key in properties || {})
            sheet[key] = properties[key]
        sheet.open()
        tryCompare(sheet, "opened", true)
        return sheet
    }

    // W is the sheet's width inside the content's own 22-pixel margins, and
    // nothing more: the columns change exactly where W passes 460 and 760.
    function test_columns_data() {
        return [
            { tag: "W 459", sheet: 503, columns: 1 },
            { tag: "W 460", sheet: 504, columns: 1 },
            { tag: "W 461", sheet: 505, columns: 2 },
            { tag: "540 wide", sheet: 540, columns: 2 },
            { tag: "wider window, sheet stays 640", window: 900, sheet: 640, columns: 2 },
            { tag: "W 760", sheet: 804, maxWidth: 1000, columns: 2 },
            { tag: "W 761", sheet: 805, maxWidth: 1000, columns: 3 },
        ]
    }

    function test_columns(data) {
        const sheet = openPicker(data.window || data.sheet, data.maxWidth ? { maxWidth: data.maxWidth } : {})
        compare(sheet.width, data.sheet)
        const W = data.sheet - 44
        const grid = findChild(sheet.contentItem, "builtInGrid")
        compare(grid.columns, data.columns)
        const first = grid.children[0]
        const cell = (W - (data.columns - 1) * 14) / data.columns
        fuzzyCompare(first.width, cell, 0.01)
        fuzzyCompare(first.height, cell / 1.25, 0.01)
        // The cards start 22 pixels in from the sheet's edge and end 22 before the other.
        const left = first.mapToItem(sheet.background, 0, 0).x
        fuzzyCompare(left, 22, 0.5)
        fuzzyCompare(left + data.columns * cell + (data.columns - 1) * 14, data.sheet - 22, 0.5)
    }

    function test_sectionLabelsReadAsWritten() {
        fixture.addTemplate("Min retro", 2)
        const sheet = openPicker(640)
        compare(findChild(findChild(sheet.contentItem, "builtInLabel"), "sectionText").text, "Inbyggda")
        compare(findChild(findChild(sheet.contentItem, "mineLabel"), "sectionText").text, "Mina templates")
    }

    function test_opensScrolledToTheTop() {
        fixture.addTemplate("Min retro", 2)
        const sheet = openPicker(640)
        const scroller = findChild(sheet.contentItem, "pickerScroller")
        verify(scroller.contentHeight > scroller.height)
        scroller.contentY = scroller.contentHeight - scroller.height
        sheet.close()
        tryCompare(sheet, "visible", false)
        sheet.open()
        tryCompare(sheet, "opened", true)
        compare(scroller.contentY, 0)
    }

    // The bin over a template's thumbnail is in the theme's icon colour, in either theme.
    function test_deleteSymbolInTheIconColour_data() {
        return [ { tag: "light", choice: AppState.Light }, { tag: "dark", choice: AppState.Dark } ]
    }
    function test_deleteSymbolInTheIconColour(data) {
        const choice = Theme.choice
        Theme.choice = data.choice
        try {
            fixture.addTemplate("Min retro", 2)
            const sheet = openPicker(640)
            const symbol = findChild(findChild(sheet.contentItem, "mine:Min retro"), "deleteTemplateButton").contentItem
            tryVerify(() => Qt.colorEqual(symbol.color, Theme.targetColor("onSurface")), 1000, "in " + symbol.color)
        } finally {
            Theme.choice = choice
        }
    }

    function test_deleteButtonShowsItsCircleWithoutHover() {
        fixture.addTemplate("Min retro", 2)
        const sheet = openPicker(640)
        const button = findChild(findChild(sheet.contentItem, "mine:Min retro"), "deleteTemplateButton")
        verify(button.visible)
        verify(!button.hovered)
        const circle = findChild(button, "container")
        verify(circle.visible)
        verify(circle.color.a > 0.5)
    }
}
