// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// Asks the user to confirm one action. Every way of leaving it (Escape, a click
// outside, "Avbryt") answers no; only the confirm button answers yes.
// answered(yes) comes exactly once per opening.
//
// Enter presses the default button, which has the focus from the opening on:
// the confirm button when the action can be undone, "Avbryt" when it cannot
// (by default, when `danger` is set). Tab goes between the two buttons.
//
//   confirm.ask("Radera kartan?", 'Kartan "Resa" raderas för alltid.', "Radera", true,
//               () => AppState.deleteMap(id))
T.Popup {
    id: dialog

    property string title: ""
    // Plain text; a name in it stands between straight double quotes.
    property string body: ""
    property string confirmText: qsTr("OK")
    property bool danger: false
    // Whether the action can be undone, which makes confirming the default.
    property bool undoable: !danger
    readonly property Item defaultButton: undoable ? confirmButton : cancelButton

    signal answered(bool yes)

    PopupName { popup: dialog; name: dialog.title; description: dialog.body }

    property bool _yes: false
    property bool _closing: false
    property var _onYes: null

    // Sets the texts, opens the dialog and runs onYes only on an explicit yes.
    function ask(title, body, confirmText, danger, onYes) {
        dialog.title = title
        dialog.body = body
        dialog.confirmText = confirmText
        dialog.danger = danger === true
        dialog._onYes = onYes ?? null
        open()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 24
    topPadding: 22
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    onAboutToShow: {
        _yes = false
        _closing = false
    }
    // Nothing changes the answer once the dialog has started to close.
    onAboutToHide: _closing = true
    onClosed: {
        const yes = _yes
        const onYes = _onYes
        _yes = false
        _onYes = null
        answered(yes)
        if (yes && typeof onYes === "function")
            onYes()
    }

    contentItem: Column {
        id: content
        spacing: 0

        // Enter wherever the focus is but on a button, which takes it itself.
        Keys.onReturnPressed: event => { if (!event.isAutoRepeat) dialog.defaultButton.clicked() }
        Keys.onEnterPressed: event => { if (!event.isAutoRepeat) dialog.defaultButton.clicked() }

        Text {
            id: titleText
            width: parent.width
            text: dialog.title
            font: Theme.font("titleLarge")
            color: Theme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12 }
        Text {
            id: bodyText
            objectName: "confirmBody"
            width: parent.width
            visible: dialog.body.length > 0
            text: dialog.body
            textFormat: Text.PlainText
            font: Theme.font("bodyMedium")
            lineHeight: Theme.lineHeight("bodyMedium")
            lineHeightMode: Text.FixedHeight
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 24 }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 8

            AppButton {
                id: cancelButton
                objectName: "cancelButton"
                variant: "text"
                text: qsTr("Avbryt")
                focus: dialog.defaultButton === cancelButton
                onClicked: dialog.close()
            }
            AppButton {
                id: confirmButton
                objectName: "confirmButton"
                variant: "filled"
                danger: dialog.danger
                text: dialog.confirmText
                focus: dialog.defaultButton === confirmButton
                onClicked: {
                    if (dialog._closing)
                        return
                    dialog._yes = true
                    dialog.close()
                }
            }
        }
    }

    background: Rectangle {
        id: container
        radius: 24
        color: Theme.colors.surfaceContainerHigh
    }

    T.Overlay.modal: Rectangle {
        id: scrim
        color: Qt.alpha(Theme.colors.scrim, Theme.dark ? 0.55 : 0.32)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }
}
