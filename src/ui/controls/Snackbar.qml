// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The transient message at the bottom of the window: floating, rounded, gone
// after four seconds. A new message replaces the one shown. A busy message
// (long work going on) stays until the next one and may carry an action.
Item {
    id: bar

    property string text: ""
    property string action: ""
    property int timeout: 4000
    readonly property bool shown: card.opacity > 0 && text.length > 0

    function show(message) {
        text = message
        action = ""
        card.state = "shown"
        hideTimer.restart()
    }
    function showBusy(message, actionText) {
        text = message
        action = actionText
        card.state = "shown"
        hideTimer.stop()
    }

    anchors.fill: parent
    z: 1000

    Connections {
        target: Messages
        function onShown(text) { bar.show(text) }
        function onBusy(text, action) { bar.showBusy(text, action) }
    }

    Timer {
        id: hideTimer
        interval: bar.timeout
        onTriggered: card.state = ""
    }

    Rectangle {
        id: card
        objectName: "snackbarCard"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: Math.min(parent.width - 32,
                        Math.max(280, label.implicitWidth + 32 + (actionButton.visible ? actionButton.width + 8 : 0)))
        height: Math.max(label.implicitHeight + 28, actionButton.visible ? actionButton.height + 12 : 0)
        radius: Theme.radiusSnackbar
        color: Theme.colors.surfaceContainerHigh
        opacity: 0
        visible: opacity > 0

        BodyText {
            id: label
            anchors {
                left: parent.left; right: actionButton.visible ? actionButton.left : parent.right
                verticalCenter: parent.verticalCenter; margins: 16
            }
            text: bar.text
            wrapMode: Text.Wrap
        }

        AppButton {
            id: actionButton
            objectName: "snackbarAction"
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            variant: "text"
            text: bar.action
            visible: bar.action.length > 0
            onClicked: Messages.actionTriggered()
        }

        states: State {
            name: "shown"
            PropertyChanges { target: card; opacity: 1; anchors.bottomMargin: 24 }
        }
        transitions: Transition {
            NumberAnimation { properties: "opacity,anchors.bottomMargin"; duration: 180; easing.type: Easing.OutCubic }
        }
    }
}
