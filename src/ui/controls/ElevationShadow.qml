// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The shadow of a Material elevation level under a rounded shape: the two
// shadows Material gives a level, a key one (30 % of the shadow colour, blur
// 2) and an ambient one (15 %, blur 3 spread 1 at level 1, blur 6 spread 2
// at level 2), in the theme's shadow colour, together 1 pixel down at level
// 1 and 2 at level 2. Drawn as
// nested one-pixel outlines whose alphas add up, ring by ring, to the
// blurred pair's darkness there: it needs no shader effects, so the software
// renderer draws it too. `level` 0 draws nothing; 1 and 2 are the resting
// and raised heights.
Item {
    id: shadow

    property int level: 1
    property real radius: 0

    visible: level > 0

    readonly property var _look: level >= 2 ? { down: 2, ambientBlur: 6, ambientSpread: 2, rings: 8 }
                                            : { down: 1, ambientBlur: 3, ambientSpread: 1, rings: 4 }
    // How dark the blurred pair is `d` pixels outside the shape's edge.
    function darknessAt(d) {
        const key = 0.30 * _beyond(d, 1)
        const ambient = 0.15 * _beyond(d - _look.ambientSpread, _look.ambientBlur / 2)
        return 1 - (1 - key) * (1 - ambient)
    }
    // What a blur of `sigma` (half the blur as design tools give it) leaves
    // of a straight edge `d` beyond it.
    function _beyond(d, sigma) {
        return 0.5 * (1 - _erf(d / (sigma * Math.SQRT2)))
    }
    // Abramowitz and Stegun 7.1.26, good to 1.5e-7.
    function _erf(x) {
        const s = x < 0 ? -1 : 1
        const a = Math.abs(x)
        const t = 1 / (1 + 0.3275911 * a)
        const y = 1 - ((((1.061405429 * t - 1.453152027) * t + 1.421413741) * t - 0.284496736) * t + 0.254829592)
                      * t * Math.exp(-a * a)
        return s * y
    }
    // The alpha of each outline, the innermost first: ring i covers the
    // band from i to i + 1 pixels out together with every outline beyond.
    readonly property var _alphas: {
        const n = _look.rings
        const out = new Array(n)
        let beyond = 0
        for (let i = n - 1; i >= 0; --i) {
            const want = darknessAt(i + 0.5)
            out[i] = Math.max(0, 1 - (1 - want) / (1 - beyond))
            beyond = want
        }
        return out
    }

    Repeater {
        model: shadow.level > 0 ? shadow._alphas.length : 0
        Rectangle {
            required property int index
            readonly property real spread: index + 1
            x: -spread
            y: -spread + shadow._look.down
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: Qt.alpha(Theme.colors.shadow, shadow._alphas[index])
        }
    }
}
