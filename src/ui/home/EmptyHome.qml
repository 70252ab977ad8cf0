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

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillGradient: RadialGradient {
                    centerX: 90; centerY: 75; focalX: 90; focalY: 75
                    centerRadius: 90; focalRadius: 0
                    GradientStop { position: 0; color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.30) }
                    GradientStop { position: 1; color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0) }
                }
                startX: 0; startY: 0
                PathLine { x: 180; y: 0 }
                PathLine { x: 180; y: 150 }
                PathLine { x: 0; y: 150 }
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
        text: "Skapa din första map"
        font: Qt.font({ pixelSize: 28, weight: Font.ExtraBold, letterSpacing: -0.2 })
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(360, implicitWidth)
        text: "Välj ett färdigt template eller börja tomt — fyll i rutorna med dina egna ord."
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font: Theme.font("bodyMedium")
        color: Theme.colors.onSurfaceVariant
    }

    AppButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "emptyCreateButton"
        variant: "filled"
        symbol: "add"
        text: "Skapa ny map"
        onClicked: empty.create()
    }
}
