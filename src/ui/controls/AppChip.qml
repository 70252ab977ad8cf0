// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// A compact chip: a label with an optional leading `symbol`; clicking emits
// clicked(). A checkable chip shows its checked state as a filter chip does.
T.Button {
    id: chip

    property string symbol: ""

    readonly property color contentColor: checked ? Theme.colors.onSecondaryContainer : Theme.colors.onSurface

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    spacing: 6
    font: Theme.font("labelMedium")
    focusPolicy: Qt.StrongFocus

    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) chip.clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) chip.clicked() }

    contentItem: Row {
        id: content
        spacing: chip.spacing
        opacity: chip.enabled ? 1 : 0.38

        Symbol {
            id: leadingSymbol
            visible: chip.symbol.length > 0
            name: chip.symbol
            size: 16
            color: chip.checked ? chip.contentColor : Theme.colors.primary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: chip.text
            font: chip.font
            color: chip.contentColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        id: container
        implicitHeight: 28
        radius: Theme.radiusChip
        color: chip.checked ? Theme.colors.secondaryContainer : Theme.colors.surfaceContainerHigh
        border.width: chip.checked ? 0 : 1
        border.color: chip.enabled ? Theme.colors.outline : Qt.alpha(Theme.colors.onSurface, 0.12)

        StateLayer {
            id: stateLayer
            anchors.fill: parent
            radius: parent.radius
            color: chip.contentColor
            hovered: chip.hovered && chip.enabled
            pressed: chip.down
        }
        FocusRing {
            id: focusRing
            target: container
            targetRadius: container.radius
            shown: chip.visualFocus
            border.color: Theme.colors.primary
        }
    }
}
