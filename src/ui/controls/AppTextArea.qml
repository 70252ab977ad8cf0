// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// A multi-line text field with the look of AppTextField: filled, outlined,
// optional floating `label`, hint (placeholderText) and leading `symbol`.
// Put it in a Flickable (TextArea.flickable) when it may outgrow its space.
T.TextArea {
    id: area

    property string label: ""
    property string symbol: ""

    implicitWidth: Math.max(implicitBackgroundWidth, 240)
    implicitHeight: Math.max(implicitBackgroundHeight,
                             Math.max(contentHeight, hint.implicitHeight) + topPadding + bottomPadding)
    leftPadding: symbol.length > 0 ? 14 + Theme.iconSize + 10 : 14
    rightPadding: 14
    topPadding: label.length > 0 ? 23 : 12
    bottomPadding: 12
    wrapMode: TextEdit.Wrap

    font: Theme.font("bodyLarge")
    color: enabled ? Theme.colors.onSurface : Qt.alpha(Theme.colors.onSurface, 0.38)
    placeholderTextColor: Qt.alpha(Theme.colors.onSurface, 0.45)
    selectionColor: Qt.alpha(Theme.colors.primary, 0.35)
    selectedTextColor: Theme.colors.onSurface

    FontMetrics {
        id: metrics
        font: area.font
    }

    Text {
        id: hint
        objectName: "hint"
        x: area.leftPadding
        y: area.topPadding
        width: area.width - area.leftPadding - area.rightPadding
        visible: area.length === 0 && area.preeditText.length === 0 && (area.label.length === 0 || frame.floated)
        text: area.placeholderText
        font: area.font
        color: area.placeholderTextColor
        wrapMode: Text.Wrap
    }

    // The toolkit's own right-click menu; a right press does not move the
    // cursor. The menu key opens it at the cursor.
    onPressed: (event) => {
        if (event.button === Qt.RightButton)
            contextMenu.openAt(event.x, event.y)
    }
    Keys.onMenuPressed: contextMenu.openAt(cursorRectangle.x, cursorRectangle.y + cursorRectangle.height)
    // Body text's line height, 1.55 times the size, as in every other body text.
    TextLineHeight {
        document: area.textDocument
        pixels: Theme.lineHeight("bodyLarge")
    }

    TextContextMenu {
        id: contextMenu
        objectName: "contextMenu"
        field: area
    }

    background: FieldFrame {
        id: frame
        field: area
        label: area.label
        symbol: area.symbol
        symbolCentreY: area.topPadding + metrics.height / 2
        implicitWidth: 240
        implicitHeight: 96
    }
}
