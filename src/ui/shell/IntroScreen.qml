// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvala

// The first screen of every run: the picture fading in, a loading line and a
// progress bar that run for five seconds of the clock, then the gallery. A click anywhere
// hands over at once. Nothing is loaded here: the data is already read.
Item {
    id: screen

    property url picture: "qrc:/Corvala/assets/intro.png"
    readonly property int duration: 5000
    // The loading line's and the bar's progress, 0 to 1, eased.
    property real lineProgress: 0
    property real barProgress: 0
    readonly property string loadingText: loadingTextAt(lineProgress)
    property bool handedOver: false
    // What replaces this screen. Declare it where it outlives this screen (the
    // window): the stack makes it in the context it was declared in, and one
    // declared here would lose that context (and its functions) when this
    // screen is destroyed after the hand-over.
    required property Component next

    // Milliseconds of wall time. Animations and timers follow the render
    // loop's frames, which run ahead of the clock where the display gives no
    // vertical sync; the five seconds are the clock's.
    property var clock: () => Date.now()
    property real _startedAt: NaN
    // Wall time since the screen was made, held at `duration` and never back
    // (the clock may be set back meanwhile).
    property real elapsed: 0

    // The loading line at progress t: the percentage rounded half away from zero.
    function loadingTextAt(t) {
        return qsTr("Laddar Corvala · %1%").arg(percentAt(t))
    }

    function percentAt(t) {
        const p = t * 100
        return p < 0 ? -Math.round(-p) : Math.round(p)
    }

    // The progress `ms` into the five seconds: ease in and out, the cubic
    // Bézier (0.42, 0) (0.58, 1) of the toolkit's ease-in-out.
    function progressAt(ms) {
        const x = Math.min(1, Math.max(0, ms / duration))
        const bezier = (a, b, s) => 3 * (1 - s) * (1 - s) * s * a + 3 * (1 - s) * s * s * b + s * s * s
        // The curve's x grows with its parameter: halve towards the one at x.
        let lo = 0, hi = 1
        for (let i = 0; i < 40; ++i) {
            const mid = (lo + hi) / 2
            if (bezier(0.42, 0.58, mid) < x)
                lo = mid
            else
                hi = mid
        }
        return x <= 0 ? 0 : x >= 1 ? 1 : bezier(0, 1, (lo + hi) / 2)
    }

    // On every frame until the clock says the five seconds are over; the
    // frame that gets there hands over.
    function _tick() {
        const now = clock()
        if (isNaN(_startedAt))
            _startedAt = now
        elapsed = Math.min(duration, Math.max(elapsed, now - _startedAt))
        const t = progressAt(elapsed)
        lineProgress = t
        barProgress = t
        if (elapsed >= duration)
            _goNext()
    }
    Component.onCompleted: _tick()

    function _goNext() {
        // Once only, and only while this screen is still on the stack.
        if (handedOver || !StackView.view || StackView.status === StackView.Inactive)
            return
        handedOver = true
        StackView.view.replace(screen, next)
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Image {
        id: image
        objectName: "introPicture"
        // Centred, and reduced to fit when larger than the window; never enlarged.
        readonly property real fit: implicitWidth > 0
                                    ? Math.min(1, screen.width / implicitWidth, screen.height / implicitHeight) : 1
        anchors.centerIn: parent
        width: implicitWidth * fit
        height: implicitHeight * fit
        source: screen.picture
        Accessible.role: Accessible.Graphic
        Accessible.name: "Corvala"
        asynchronous: false
        smooth: true
        opacity: 0
        visible: status !== Image.Error

        NumberAnimation on opacity {
            from: 0; to: 1; duration: 900
            easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
    }

    Rectangle {
        objectName: "introFallback"
        anchors.fill: parent
        visible: image.status === Image.Error
        color: "#0B0B12"

        Text {
            anchors.centerIn: parent
            text: "Corvala"
            color: "white"
            font.pixelSize: 32
            font.weight: Font.Bold
        }
    }

    Column {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 48 }
        spacing: 10

        // Digits in cells of one width, so the line does not jitter as they change.
        Row {
            id: loadingLine
            objectName: "loadingLine"
            readonly property string text: screen.loadingText
            Accessible.role: Accessible.ProgressBar
            Accessible.name: text
            readonly property font lineFont: Qt.font({ pixelSize: 11, weight: Font.DemiBold, letterSpacing: 1.2 })
            readonly property real digitWidth: Math.max(...[..."0123456789"].map(d => digitMetrics.advanceWidth(d)))
                                                + lineFont.letterSpacing

            FontMetrics { id: digitMetrics; font: loadingLine.lineFont }

            Repeater {
                model: loadingLine.text.length
                Text {
                    required property int index
                    readonly property string ch: loadingLine.text.charAt(index)
                    readonly property bool digit: ch >= "0" && ch <= "9"
                    width: digit ? loadingLine.digitWidth : implicitWidth
                    horizontalAlignment: Text.AlignHCenter
                    text: ch
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font: loadingLine.lineFont
                }
            }
        }

        Rectangle {
            objectName: "progressTrack"
            width: parent.width
            height: 4
            radius: 4
            color: Qt.rgba(1, 1, 1, 0.18)
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.18)

            Rectangle {
                objectName: "progressFill"
                width: parent.width * screen.barProgress
                height: parent.height
                radius: 4
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#22D3C5" }
                    GradientStop { position: 1; color: "#A7F3EB" }
                }
            }
        }
    }

    FrameAnimation {
        objectName: "progressClock"
        running: screen.elapsed < screen.duration
        onTriggered: screen._tick()
    }

    // For when no frames come (a hidden window): the hand-over all the same.
    // Fires early where the frames run ahead; then waits out what the clock
    // says is left.
    Timer {
        objectName: "handOverTimer"
        interval: screen.duration
        running: true
        onTriggered: {
            screen._tick()
            if (screen.elapsed < screen.duration) {
                interval = Math.max(1, Math.ceil(screen.duration - screen.elapsed))
                start()
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: screen._goNext()
    }
    // The keyboard's way past it, as the click's.
    focus: true
    StackView.onActivated: forceActiveFocus()
    Keys.onPressed: event => {
        if (event.modifiers === Qt.NoModifier && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                || event.key === Qt.Key_Space || event.key === Qt.Key_Escape)) {
            event.accepted = true
            screen._goNext()
        }
    }
}
