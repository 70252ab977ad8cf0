// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// The application's button: variant "filled", "tonal", "outlined", "text" or
// "elevated"; `danger` swaps the primary colours for the error ones.
T.Button {
    id: button

    property string variant: "filled"
    property bool danger: false
    // A Material Icons name shown before the text; empty for none.
    property string symbol: ""
    // Corner radius; a round button sets half its height.
    property real cornerRadius: variant === "text" ? Theme.radiusTextButton : Theme.radiusButton
    // Shows a small spinner in place of the symbol and text.
    property bool busy: false

    readonly property bool solid: variant === "filled" || variant === "elevated" || variant === "tonal"
    readonly property color accent: danger ? Theme.colors.error : Theme.colors.primary
    readonly property color containerColor: {
        if (!enabled)
            return solid ? Theme.colors.onSurface : "transparent"
        if (variant === "tonal")
            return danger ? Qt.alpha(Theme.colors.error, 0.12) : Theme.colors.secondaryContainer
        return solid ? accent : "transparent"
    }
    readonly property color contentColor: {
        if (!enabled)
            return Theme.colors.onSurface
        if (variant === "tonal")
            return danger ? Theme.colors.error : Theme.colors.onSecondaryContainer
        if (solid)
            return danger ? Theme.colors.onError : Theme.colors.onPrimary
        return accent
    }

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: variant === "text" ? 12 : 18
    rightPadding: leftPadding
    topPadding: 14
    bottomPadding: 14
    spacing: 8
    // labelLarge: 14 px at weight 600.
    font: Theme.font("labelLarge")
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text

    // Space is the toolkit's; Enter activates a focused button too.
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) button.clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) button.clicked() }

    // The symbol and label as one group, centred however wide the button is.
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight

        Row {
            id: content
            anchors.centerIn: parent
            spacing: button.spacing
            opacity: button.busy ? 0 : button.enabled ? 1 : 0.38

            Symbol {
                id: leadingSymbol
                visible: button.symbol.length > 0
                name: button.symbol
                size: 18
                color: button.contentColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                text: button.text
                font: button.font
                color: button.contentColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Spinner {
        objectName: "busySpinner"
        anchors.centerIn: parent
        visible: button.busy
        size: 18
        color: "white"
        z: 1
    }

    background: Item {
        implicitWidth: 64
        implicitHeight: 40

        ElevationShadow {
            id: shadow
            anchors.fill: container
            radius: container.radius
            level: button.variant !== "elevated" || !button.enabled ? 0 : button.hovered && !button.down ? 2 : 1
        }
        Rectangle {
            id: container
            anchors.fill: parent
            radius: button.cornerRadius
            color: button.containerColor
            opacity: button.enabled || !button.solid ? 1 : 0.12
            border.width: button.variant === "outlined" ? 1 : 0
            border.color: !button.enabled ? Qt.alpha(Theme.colors.onSurface, 0.12)
                                          : button.danger ? Theme.colors.error : Theme.colors.outline
        }
        StateLayer {
            id: stateLayer
            anchors.fill: container
            radius: container.radius
            color: button.contentColor
            hovered: button.hovered && button.enabled
            pressed: button.down
        }
        FocusRing {
            id: focusRing
            target: container
            targetRadius: container.radius
            // Also for the default button a dialog gives the focus as it opens.
            shown: button.visualFocus || (button.activeFocus && button.focusReason === Qt.PopupFocusReason)
            border.color: button.accent
        }
    }
}
