// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Templates as T
import Corvala

// A modal dialog with a title row, content and "Avbryt" / "Spara". It closes
// with a result only through "Spara" (or `accept()`): accepted() then comes
// once; any other way out leaves everything as it was.
//
// "Spara" is the default button: Enter presses it from anywhere in the dialog
// but a field that takes Enter itself (a multi-line one) or the focused
// "Avbryt". `initialFocus` has the focus as the dialog opens, else "Spara".
T.Popup {
    id: dialog

    property string title: ""
    property Component titleDecoration: null
    default property alias content: body.data
    property string acceptText: qsTr("Spara")
    property Item initialFocus: null

    signal accepted()

    PopupName { popup: dialog; name: dialog.title }

    property bool _accepted: false

    function accept() {
        if (!visible || _accepted)
            return
        _accepted = true
        close()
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

    onAboutToShow: _accepted = false
    onOpened: if (initialFocus) initialFocus.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: if (_accepted) accepted()

    contentItem: Column {
        spacing: 16

        Keys.onReturnPressed: event => { if (!event.isAutoRepeat) dialog.accept() }
        Keys.onEnterPressed: event => { if (!event.isAutoRepeat) dialog.accept() }

        Row {
            spacing: 12
            Loader {
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: dialog.titleDecoration
                active: dialog.titleDecoration !== null
                visible: active
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.title
                font: Theme.font("titleLarge")
                color: Theme.colors.onSurface
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 12
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            AppButton {
                objectName: "dialogCancel"
                variant: "text"
                text: qsTr("Avbryt")
                onClicked: dialog.close()
            }
            AppButton {
                objectName: "dialogAccept"
                variant: "filled"
                text: dialog.acceptText
                focus: dialog.initialFocus === null
                onClicked: dialog.accept()
            }
        }
    }

    background: Rectangle {
        radius: 24
        color: Theme.colors.surfaceContainerHigh
    }

    T.Overlay.modal: Rectangle {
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
