// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// A round button showing one symbol; `toolTip` names what it does, shown on hover.
T.Button {
    id: button

    required property string symbol
    property string toolTip: ""
    // The theme's icon colour; a use that means something else (muted, an
    // accent, a warning) sets its own.
    property color symbolColor: Theme.colors.onSurface
    // A circle behind the symbol at all times, for a button over a picture;
    // transparent (the default) shows only the hover and press layer.
    property color containerColor: "transparent"

    implicitWidth: 40
    implicitHeight: 40
    padding: 10
    focusPolicy: Qt.StrongFocus
    // The tooltip needs hover, whatever the platform's default.
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: toolTip

    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) button.clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) button.clicked() }

    contentItem: Symbol {
        id: glyph
        name: button.symbol
        color: button.enabled ? button.symbolColor : Theme.colors.onSurface
        opacity: button.enabled ? 1 : 0.38
    }

    background: Item {
        implicitWidth: 40
        implicitHeight: 40

        Rectangle {
            objectName: "container"
            anchors.fill: parent
            radius: width / 2
            color: button.containerColor
            visible: button.containerColor.a > 0
            border.width: visible ? 1 : 0
            border.color: Theme.colors.outline
        }
        StateLayer {
            id: stateLayer
            anchors.fill: parent
            radius: width / 2
            color: button.symbolColor
            hovered: button.hovered && button.enabled
            pressed: button.down
        }
        FocusRing {
            id: focusRing
            target: stateLayer
            targetRadius: stateLayer.radius
            shown: button.visualFocus
            border.color: Theme.colors.primary
        }
    }

    AppToolTip {
        id: hoverTip
        objectName: "hoverTip"
        text: button.toolTip
        visible: button.hovered && button.toolTip.length > 0
    }
}
