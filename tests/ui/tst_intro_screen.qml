// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import QtTest
import Corvala

TestCase {
    id: testCase
    name: "IntroScreen"
    width: 800
    height: 500
    when: windowShown

    property int arrivals: 0

    Component {
        id: nextScreen
        Item {
            objectName: "next"
            Component.onCompleted: testCase.arrivals++
        }
    }

    Component {
        id: stackComponent
        StackView {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: introComponent
        IntroScreen { next: nextScreen }
    }

    function makeStack(properties) {
        arrivals = 0
        const stack = createTemporaryObject(stackComponent, testCase.parent)
        stack.push(introComponent, properties || {}, StackView.Immediate)
        return stack
    }

    function test_loadingLine_data() {
        return [
            { tag: "start", t: 0, text: "Laddar Corvala · 0%" },
            { tag: "37 %", t: 0.372, text: "Laddar Corvala · 37%" },
            { tag: "half rounds up", t: 0.375, text: "Laddar Corvala · 38%" },
            { tag: "just below half", t: 0.3749, text: "Laddar Corvala · 37%" },
            { tag: "end", t: 1, text: "Laddar Corvala · 100%" },
        ]
    }

    function test_loadingLine(data) {
        const stack = makeStack()
        compare(stack.currentItem.loadingTextAt(data.t), data.text)
    }

    function test_handsOverAfterFiveSecondsOnce() {
        const stack = makeStack()
        const intro = stack.currentItem
        wait(4500)
        compare(arrivals, 0)
        verify(intro.lineProgress > 0.9)
        tryCompare(testCase, "arrivals", 1, 2000)
        tryCompare(stack, "depth", 1)
        tryVerify(() => stack.currentItem && stack.currentItem.objectName === "next")
    }

    function test_clickHandsOverAtOnceAndOnlyOnce() {
        const stack = makeStack()
        wait(300)
        mouseClick(stack.currentItem, 10, 10)
        compare(arrivals, 1)
        mouseClick(stack, 400, 250)
        // The five seconds pass without a second hand-over.
        wait(5200)
        compare(arrivals, 1)
        compare(stack.depth, 1)
        compare(stack.currentItem.objectName, "next")
    }

    // In the window, the intro screen is gone once the gallery has taken its
    // place: its timer and its picture with it.
    Component {
        id: appComponent
        CorvalaApp {}
    }
    property Item shownIntro: null

    function test_windowDestroysTheIntroAfterTheHandOver() {
        const app = createTemporaryObject(appComponent, testCase)
        const stack = findChild(app.contentItem, "stack")
        shownIntro = stack.currentItem
        verify(shownIntro.loadingText !== undefined)
        wait(200)
        mouseClick(shownIntro, 10, 10)
        tryVerify(() => stack.currentItem && stack.currentItem.loadingText === undefined && !stack.busy, 3000)
        compare(stack.depth, 1)
        tryCompare(testCase, "shownIntro", null)
        // The gallery outlives the intro and still works: it opens a map.
        const home = stack.currentItem
        home._open({ id: fixture.addMapWithNodes("Karta", 1) })
        tryCompare(stack, "depth", 2)
        verify(findChild(stack.currentItem, "editorCanvas") !== null)
        app.close()
    }

    function test_missingPictureShowsThePanel() {
        const stack = makeStack({ picture: "qrc:/no/such/picture.png" })
        const intro = stack.currentItem
        tryVerify(() => findChild(intro, "introFallback").visible)
        verify(!findChild(intro, "introPicture").visible)
        verify(findChild(intro, "loadingLine").visible)
    }

    function test_pictureFadesIn() {
        const stack = makeStack()
        const picture = findChild(stack.currentItem, "introPicture")
        verify(picture.visible)
        verify(picture.opacity < 0.5)
        tryCompare(picture, "opacity", 1, 2000)
    }
}
