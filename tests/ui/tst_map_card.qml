// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtTest
import Corvala

// A gallery card on its own, at the sizes the grid gives it.
TestCase {
    id: testCase
    name: "MapCard"
    width: 1000
    height: 800
    when: windowShown

    Component {
        id: cardComponent
        MapCard { title: "Karta"; nodeCount: 3; edgeCount: 2; dateText: "idag 09:05" }
    }

    // A card's buttons keep their own colours: restore in the accent, delete
    // for good in the error colour, the bin muted; in either theme.
    function test_buttonColours_data() {
        const rows = []
        for (const [theme, choice] of [["light", AppState.Light], ["dark", AppState.Dark]]) {
            rows.push({ tag: theme + ", trash", choice: choice, inTrash: true,
                        buttons: [["restoreButton", "primary"], ["deleteForeverButton", "error"]] })
            rows.push({ tag: theme + ", gallery", choice: choice, inTrash: false,
                        buttons: [["trashButton", "onSurfaceVariant"]] })
        }
        return rows
    }
    function test_buttonColours(data) {
        const choice = Theme.choice
        Theme.choice = data.choice
        try {
            const card = createTemporaryObject(cardComponent, testCase, { inTrash: data.inTrash })
            for (const [name, role] of data.buttons) {
                const symbol = findChild(card, name).contentItem
                tryVerify(() => Qt.colorEqual(symbol.color, Theme.targetColor(role)), 1000,
                          name + "'s symbol in " + symbol.color + ", not the theme's " + role)
            }
        } finally {
            Theme.choice = choice
        }
    }

    readonly property var longTags: ["arbetsmöte-planering", "kvartalsrapport-2026", "kundprojekt-norrland",
                                     "intern-utveckling", "extra"]

    // Every one of the first four tags shows whole or elided, inside the
    // card's tag area, and no two overlap.
    function test_firstFourTagsAllShow_data() {
        return [
            // 296 × 282: a cell of four columns in a 1280-pixel window.
            { tag: "four long tags, small card", w: 296, h: 282, tags: longTags, elided: true },
            { tag: "four short tags, small card", w: 296, h: 282, tags: ["a", "b", "c", "d"], elided: false },
            { tag: "two tags", w: 296, h: 282, tags: ["semester", "familj"], elided: false },
            // A single column in a narrow window: room for several lines.
            { tag: "four long tags, tall card", w: 372, h: 354, tags: longTags, elided: false },
            { tag: "very long tag", w: 296, h: 282, tags: ["x".repeat(80)], elided: true },
        ]
    }

    function test_firstFourTagsAllShow(data) {
        const card = createTemporaryObject(cardComponent, testCase.parent, { width: data.w, height: data.h, tags: data.tags })
        const area = findChild(card, "tagArea")
        const shown = Math.min(4, data.tags.length)
        let elided = false
        const boxes = []
        for (let i = 0; i < shown; ++i) {
            const chip = findChild(card, "cardTag:" + i)
            verify(chip, "chip " + i)
            tryVerify(() => chip.visible, 1000, "chip " + i + " shows")
            verify(chip.x >= 0 && chip.y >= 0, "chip " + i + " starts inside")
            verify(chip.x + chip.width <= area.width + 0.5, "chip " + i + " ends inside: " + (chip.x + chip.width) + " > " + area.width)
            verify(chip.y + chip.height <= area.height + 0.5, "chip " + i + " fits the height")
            const label = findChild(chip, "chipLabel")
            compare(label.text, data.tags[i])
            elided = elided || label.truncated
            boxes.push({ x: chip.x, y: chip.y, r: chip.x + chip.width, b: chip.y + chip.height })
        }
        for (let i = 0; i < boxes.length; ++i)
            for (let j = i + 1; j < boxes.length; ++j)
                verify(boxes[i].r <= boxes[j].x || boxes[j].r <= boxes[i].x
                       || boxes[i].b <= boxes[j].y || boxes[j].b <= boxes[i].y, "chips " + i + " and " + j + " overlap")
        verify(findChild(card, "cardTag:4") === null)
        compare(elided, data.elided)
    }

    // placeTagChips: widths in, places out; spacing 6, no chip below 56.
    function test_placeTagChips_data() {
        return [
            { tag: "fit on one line", widths: [50, 60], line: 200, lines: 1,
              places: [[0, 0, 50], [56, 0, 60]] },
            { tag: "flow onto a second line", widths: [120, 120], line: 200, lines: 2,
              places: [[0, 0, 120], [0, 1, 120]] },
            { tag: "one line: the wide share", widths: [150, 150], line: 200, lines: 1,
              places: [[0, 0, 97], [103, 0, 97]] },
            { tag: "one line: the narrow keep theirs", widths: [40, 300], line: 200, lines: 1,
              places: [[0, 0, 40], [46, 0, 154]] },
            { tag: "longer than a line alone", widths: [300], line: 200, lines: 2, places: [[0, 0, 200]] },
            { tag: "two lines: the split that cuts least", widths: [100, 100, 100, 300], line: 250, lines: 2,
              places: [[0, 0, 79], [85, 0, 79], [171, 0, 79], [0, 1, 250]] },
            { tag: "never below the least", widths: [300, 300], line: 100, lines: 1,
              places: [[0, 0, 56], [62, 0, 56]] },
            { tag: "none", widths: [], line: 200, lines: 1, places: [] },
        ]
    }

    function test_placeTagChips(data) {
        const got = HomeLogic.placeTagChips(data.widths, data.line, data.lines, 6, 56)
        compare(got.map(p => [Math.round(p.x), p.line, Math.round(p.width)]), data.places)
    }
}
