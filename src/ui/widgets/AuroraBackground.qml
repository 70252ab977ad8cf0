import QtQuick
import QtQuick.Shapes
import Corvala

// The decorative background of the gallery and the editor: a soft glow of the
// primary colour from the top left and one of the tertiary colour from the
// bottom right, under the content. The glows take no pointer input.
Item {
    id: aurora

    default property alias content: contentHolder.data

    // A glow's centre in a frame where (-1, -1) is the top-left corner and
    // (1, 1) the bottom-right; its radius in multiples of the shorter side.
    component Glow: Shape {
        id: glow

        required property color tint
        required property real alphaDark
        required property real alphaLight
        required property real frameX
        required property real frameY
        required property real radiusFactor

        anchors.fill: parent
        enabled: false

        ShapePath {
            strokeWidth: -1
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: (glow.frameX + 1) / 2 * glow.width
                centerY: (glow.frameY + 1) / 2 * glow.height
                focalX: centerX
                focalY: centerY
                centerRadius: glow.radiusFactor * Math.min(glow.width, glow.height)
                focalRadius: 0
                GradientStop {
                    position: 0
                    color: Qt.rgba(glow.tint.r, glow.tint.g, glow.tint.b, Theme.dark ? glow.alphaDark : glow.alphaLight)
                }
                GradientStop { position: 1; color: Qt.rgba(glow.tint.r, glow.tint.g, glow.tint.b, 0) }
            }
            startX: 0; startY: 0
            PathLine { x: glow.width; y: 0 }
            PathLine { x: glow.width; y: glow.height }
            PathLine { x: 0; y: glow.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Glow {
        objectName: "primaryGlow"
        tint: Theme.colors.primary
        alphaDark: 0.16
        alphaLight: 0.10
        frameX: -0.85
        frameY: -0.9
        radiusFactor: 1.2
    }

    Glow {
        objectName: "tertiaryGlow"
        tint: Theme.colors.tertiary
        alphaDark: 0.10
        alphaLight: 0.06
        frameX: 1.0
        frameY: 1.1
        radiusFactor: 1.3
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
