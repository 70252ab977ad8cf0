// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The look shared by AppTextField and AppTextArea: a filled, rounded frame
// with its border, optional leading symbol, and the label that rests inside
// the empty field and floats to the top once there is focus or text.
Rectangle {
    id: frame

    // The T.TextField or T.TextArea this frame belongs to.
    required property Item field
    property string label: ""
    property string symbol: ""
    property font labelFont: field.font
    // Where the symbol's centre sits: the middle of a one-line field, the
    // first line of a text area.
    property real symbolCentreY: height / 2
    readonly property bool floated: field.activeFocus || field.length > 0 || field.preeditText.length > 0

    radius: Theme.radiusField
    color: field.enabled ? Theme.colors.surfaceContainerHigh : Qt.alpha(Theme.colors.onSurface, 0.04)
    border.width: field.activeFocus ? 1.5 : 1
    border.color: !field.enabled ? "transparent" : field.activeFocus ? Theme.colors.primary : Theme.colors.outline

    Symbol {
        id: leadingSymbol
        objectName: "leadingSymbol"
        visible: frame.symbol.length > 0
        name: frame.symbol
        x: 14
        y: Math.round(frame.symbolCentreY - height / 2)
        color: frame.field.activeFocus ? Theme.colors.primary : Theme.colors.onSurfaceVariant
        opacity: frame.field.enabled ? 1 : 0.38
    }

    // Scaled rather than resized while it floats, so the text does not reflow
    // on every frame of the animation.
    Text {
        id: labelText
        objectName: "floatingLabel"
        visible: frame.label.length > 0
        text: frame.label
        x: frame.field.leftPadding
        // At rest: centred in a one-line field, on the first line of a text area.
        y: frame.floated ? 7 : Math.round(Math.min((frame.height - height) / 2, 14))
        width: (frame.width - frame.field.leftPadding - frame.field.rightPadding) / scale
        elide: Text.ElideRight
        font: frame.labelFont
        scale: frame.floated ? 0.75 : 1
        transformOrigin: Item.TopLeft
        color: !frame.field.enabled ? Theme.colors.onSurface
             : frame.field.activeFocus ? Theme.colors.primary : Theme.colors.onSurfaceVariant
        opacity: frame.field.enabled ? 1 : 0.38

        Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
}
