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
    // The intro under test; null once it is destroyed.
    property Item shownIntro: null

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

    // The bar, the line and the hand-over keep to the screen's clock (the
    // wall clock unless one is given), also where the frames (and with them
    // animations and timers) run ahead of it.
    function test_handsOverAfterFiveSecondsOfTheClockOnce_data() {
        return [ { tag: "frames on time", factor: 0 }, { tag: "frames three times ahead", factor: 3 } ]
    }
    function test_handsOverAfterFiveSecondsOfTheClockOnce(data) {
        fixture.runAnimationsAhead(data.factor)
        try {
            let now = 1000000
            const stack = makeStack({ clock: () => now })
            const intro = stack.currentItem
            const fill = findChild(intro, "progressFill")
            const track = findChild(intro, "progressTrack")
            const timer = findChild(intro, "handOverTimer")
            shownIntro = intro
            for (const at of [2000, 3500, 4500, 4999]) {
                now = 1000000 + at
                const t = intro.progressAt(at)
                tryVerify(() => Math.abs(intro.lineProgress - t) < 0.0001, 1000, "the line at " + at + " ms")
                // The timer, fired early by frames that run ahead, waits out the rest.
                timer.triggered()
                compare(arrivals, 0, "no hand-over at " + at + " ms")
                compare(timer.interval, 5000 - at)
                verify(timer.running)
                tryVerify(() => Math.abs(fill.width / track.width - t) < 0.01, 1000, "the bar at " + at + " ms")
                compare(intro.loadingText, intro.loadingTextAt(intro.lineProgress))
            }
            now = 1000000 + 5000
            tryCompare(testCase, "arrivals", 1, 1000, "the hand-over at 5000 ms")
            compare(intro.lineProgress, 1)
            compare(intro.loadingText, "Laddar Corvala · 100%")
            tryCompare(stack, "depth", 1)
            tryVerify(() => stack.currentItem && stack.currentItem.objectName === "next")
            // Once: the replaced screen goes, and nothing of it hands over again.
            tryCompare(testCase, "shownIntro", null)
            compare(arrivals, 1)
        } finally {
            fixture.runAnimationsAhead(0)
        }
    }

    function test_wallClockByDefault() {
        const intro = makeStack().currentItem
        verify(Math.abs(intro.clock() - Date.now()) < 1000)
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
        let now = 1000000
        const stack = makeStack({ clock: () => now })
        shownIntro = stack.currentItem
        waitForRendering(stack)
        mouseClick(stack.currentItem, 10, 10)
        compare(arrivals, 1)
        mouseClick(stack, 400, 250)
        // The five seconds pass without a second hand-over.
        now += 5200
        tryCompare(testCase, "shownIntro", null)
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

    function test_windowDestroysTheIntroAfterTheHandOver() {
        const app = createTemporaryObject(appComponent, testCase)
        const stack = findChild(app.contentItem, "stack")
        shownIntro = stack.currentItem
        verify(shownIntro.loadingText !== undefined)
        waitForRendering(shownIntro)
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
