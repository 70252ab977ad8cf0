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

    // The toolkit's ease-in-out over the five seconds.
    function test_progressCurve_data() {
        return [
            { tag: "before", ms: -300, t: 0 }, { tag: "start", ms: 0, t: 0 },
            { tag: "0.5 s", ms: 500, t: 0.01972 }, { tag: "1.25 s", ms: 1250, t: 0.12916 },
            { tag: "2 s", ms: 2000, t: 0.33188 }, { tag: "half", ms: 2500, t: 0.5 },
            { tag: "3.5 s", ms: 3500, t: 0.8126 }, { tag: "4.5 s", ms: 4500, t: 0.98028 },
            { tag: "end", ms: 5000, t: 1 }, { tag: "after", ms: 7000, t: 1 },
        ]
    }
    function test_progressCurve(data) {
        const stack = makeStack()
        fuzzyCompare(stack.currentItem.progressAt(data.ms), data.t, 0.0001)
    }

    // The bar, the line and the hand-over keep to the wall clock, also where
    // the frames (and with them animations and timers) run ahead of it.
    function test_handsOverAfterFiveSecondsOfTheClockOnce_data() {
        return [ { tag: "frames on time", factor: 0 }, { tag: "frames three times ahead", factor: 3 } ]
    }
    function test_handsOverAfterFiveSecondsOfTheClockOnce(data) {
        fixture.runAnimationsAhead(data.factor)
        try {
            const started = Date.now()
            const stack = makeStack()
            const intro = stack.currentItem
            const fill = findChild(intro, "progressFill")
            const track = findChild(intro, "progressTrack")
            let arrivedAt = 0
            for (const at of [2000, 3500, 4500]) {
                wait(Math.max(0, started + at - Date.now()))
                compare(arrivals, 0, "no hand-over at " + at + " ms")
                // Within a few frames of the clock.
                const t = intro.progressAt(Date.now() - started)
                fuzzyCompare(intro.lineProgress, t, 0.03, "the line at " + at + " ms")
                fuzzyCompare(fill.width / track.width, t, 0.03, "the bar at " + at + " ms")
                compare(intro.loadingText, intro.loadingTextAt(intro.lineProgress))
            }
            tryVerify(() => { if (arrivals > 0 && !arrivedAt) arrivedAt = Date.now(); return arrivals > 0 }, 3000, "the hand-over")
            verify(arrivedAt - started >= 5000, "handed over after " + (arrivedAt - started) + " ms")
            verify(arrivedAt - started < 6000, "handed over after " + (arrivedAt - started) + " ms")
            compare(intro.lineProgress, 1)
            compare(intro.loadingText, "Laddar Corvala · 100%")
            tryCompare(stack, "depth", 1)
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "next")
            wait(300)
            compare(arrivals, 1)
        } finally {
            fixture.runAnimationsAhead(0)
        }
    }

    // The progress is the clock's since the screen was made, and never runs
    // back when the clock is set back.
    function test_progressFollowsTheGivenClock() {
        let now = 1000000
        const stack = makeStack({ clock: () => now })
        const intro = stack.currentItem
        compare(intro.lineProgress, 0)
        for (const [ms, t] of [[1250, 0.12916], [2500, 0.5], [1000, 0.5], [3500, 0.8126], [9000, 1]]) {
            now = 1000000 + ms
            tryVerify(() => Math.abs(intro.barProgress - t) < 0.0001, 1000, "at " + ms + " ms")
            fuzzyCompare(intro.lineProgress, t, 0.0001)
        }
        compare(intro.loadingText, "Laddar Corvala · 100%")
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
