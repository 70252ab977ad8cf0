// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtTest
import Corvala

TestCase {
    id: testCase
    name: "SharedViews"
    width: 400
    height: 300
    when: windowShown

    property int taps: 0
    property int removals: 0

    Component {
        id: chipComponent
        TagChip { x: 20; y: 20; label: "projekt" }
    }

    function init() {
        taps = 0
        removals = 0
    }

    function test_tapAndRemoveAreas() {
        const chip = createTemporaryObject(chipComponent, testCase.parent, {
            tapAction: () => taps++,
            removeAction: () => removals++
        })
        const cross = findChild(chip, "chipRemove")
        verify(cross.visible)
        // The cross runs only the removal.
        mouseClick(cross, cross.width / 2, cross.height / 2)
        compare(removals, 1)
        compare(taps, 0)
        // Anywhere else runs the tap.
        mouseClick(chip, 8, chip.height / 2)
        compare(taps, 1)
        compare(removals, 1)
    }

    function test_withoutActionsNothingReacts() {
        const chip = createTemporaryObject(chipComponent, testCase.parent)
        verify(!findChild(chip, "chipRemove").visible)
        verify(!findChild(chip, "chipBody").enabled)
        mouseClick(chip, chip.width / 2, chip.height / 2)
        compare(taps, 0)
    }

    function test_selectedUsesPrimary() {
        const chip = createTemporaryObject(chipComponent, testCase.parent, { selected: true })
        compare(chip.border.color, Theme.colors.primary)
        chip.selected = false
        compare(chip.border.color, Theme.colors.outline)
    }
}
