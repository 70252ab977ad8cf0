// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Corvala

// The first-run invitation: the logo in a soft glow, a heading and a button.
Column {
    id: empty

    signal create()

    spacing: 16

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 180
        height: 150

        // Larger than its place in the column and not clipped: the glow
        // fades out to nothing before any edge of its square.
        Shape {
            id: glow
            objectName: "emptyGlow"
            readonly property real radius: 100
            readonly property color tint: Theme.colors.primary
            anchors.centerIn: parent
            width: 2 * radius
            height: 2 * radius
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                // Falls off like a blur: steep in the middle, long and faint at the rim.
                fillGradient: RadialGradient {
                    centerX: glow.radius; centerY: glow.radius; focalX: glow.radius; focalY: glow.radius
                    centerRadius: glow.radius; focalRadius: 0
                    GradientStop { position: 0; color: Qt.alpha(glow.tint, 0.30) }
                    GradientStop { position: 0.25; color: Qt.alpha(glow.tint, 0.24) }
                    GradientStop { position: 0.5; color: Qt.alpha(glow.tint, 0.12) }
                    GradientStop { position: 0.75; color: Qt.alpha(glow.tint, 0.035) }
                    GradientStop { position: 1; color: Qt.alpha(glow.tint, 0) }
                }
                startX: 0; startY: 0
                PathLine { x: glow.width; y: 0 }
                PathLine { x: glow.width; y: glow.height }
                PathLine { x: 0; y: glow.height }
                PathLine { x: 0; y: 0 }
            }
        }
        Image {
            anchors.centerIn: parent
            width: 96
            height: 96
            source: "qrc:/Corvala/assets/logo.png"
            sourceSize: Qt.size(192, 192)
            smooth: true
            mipmap: true
        }
    }

    GradientText {
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Skapa din första map")
        font: Qt.font({ pixelSize: 28, weight: Font.ExtraBold, letterSpacing: -0.2 })
    }

    BodyText {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, implicitWidth)
        text: qsTr("Välj ett färdigt template eller börja tomt — fyll i rutorna med dina egna ord.")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.colors.onSurfaceVariant
    }

    AppButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "emptyCreateButton"
        variant: "filled"
        symbol: "add"
        text: qsTr("Skapa ny map")
        onClicked: empty.create()
    }
}
