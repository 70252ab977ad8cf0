// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// A one-line text field: filled, outlined, with an optional floating `label`,
// a hint (placeholderText) and a leading `symbol`.
T.TextField {
    id: field

    property string label: ""
    property string symbol: ""
    // The label's font, when the text's own is too showy for it.
    property font labelFont: font

    implicitWidth: Math.max(implicitBackgroundWidth, 240)
    implicitHeight: Math.max(implicitBackgroundHeight,
                             Math.max(contentHeight, hint.implicitHeight) + topPadding + bottomPadding)
    leftPadding: symbol.length > 0 ? 14 + Theme.iconSize + 10 : 14
    rightPadding: 14
    // A label takes the top of the field once it floats.
    topPadding: label.length > 0 ? 23 : 12
    bottomPadding: label.length > 0 ? 9 : 12
    verticalAlignment: TextInput.AlignVCenter

    font: Theme.font("bodyLarge")
    color: enabled ? Theme.colors.onSurface : Qt.alpha(Theme.colors.onSurface, 0.38)
    placeholderTextColor: Qt.alpha(Theme.colors.onSurface, 0.45)
    selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
    selectedTextColor: Theme.colors.onSurface

    // The hint waits until a label has floated out of its way.
    Text {
        id: hint
        objectName: "hint"
        x: field.leftPadding
        y: field.topPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height - field.topPadding - field.bottomPadding
        visible: field.length === 0 && field.preeditText.length === 0 && (field.label.length === 0 || frame.floated)
        text: field.placeholderText
        font: field.font
        color: field.placeholderTextColor
        verticalAlignment: field.verticalAlignment
        elide: Text.ElideRight
    }

    // The toolkit's own right-click menu; a right press does not move the
    // cursor. The menu key opens it at the cursor.
    onPressed: (event) => {
        if (event.button === Qt.RightButton)
            contextMenu.openAt(event.x, event.y)
    }
    Keys.onMenuPressed: contextMenu.openAt(cursorRectangle.x, cursorRectangle.y + cursorRectangle.height)
    TextContextMenu {
        id: contextMenu
        objectName: "contextMenu"
        field: field
    }

    background: FieldFrame {
        id: frame
        field: field
        label: field.label
        symbol: field.symbol
        labelFont: field.labelFont
        implicitWidth: 240
    }
}
