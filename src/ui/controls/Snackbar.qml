// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The transient message at the bottom of the window: floating, rounded, gone
// after a while: four seconds, a failure eight, and longer the longer its
// text, never while the pointer is on it. A new message replaces the one
// shown. A busy message (long work going on) stays until the next one and
// may carry an action. A failure has a close button, and Escape closes it.
// It never lies over the screen's floating button: beside it where it fits,
// else above it.
Item {
    id: bar

    property string text: ""
    property string action: ""
    property bool failure: false
    property bool busy: false
    property int timeout: 4000
    property int failureTimeout: 8000
    // The floating button of the screen shown, or null.
    property Item avoid: null
    // How long this message stays: a moment more for every character past
    // a short sentence.
    readonly property int duration: (failure ? failureTimeout : timeout) + 50 * Math.max(0, text.length - 40)
    readonly property bool shown: card.opacity > 0 && text.length > 0

    function show(message, isFailure) {
        text = message
        action = ""
        failure = isFailure === true
        busy = false
        card.state = "shown"
        hideTimer.restart()
    }
    function showBusy(message, actionText) {
        text = message
        action = actionText
        failure = false
        busy = true
        card.state = "shown"
        hideTimer.stop()
    }
    function close() {
        card.state = ""
        hideTimer.stop()
    }

    anchors.fill: parent
    z: 1000

    Connections {
        target: Messages
        function onShown(text, failure) { bar.show(text, failure) }
        function onBusy(text, action) { bar.showBusy(text, action) }
    }

    Timer {
        id: hideTimer
        interval: bar.duration
        onTriggered: card.state = ""
    }
    // Read to the end while the pointer is there; the time starts over after.
    Connections {
        target: hover
        function onHoveredChanged() {
            if (hover.hovered)
                hideTimer.stop()
            else if (card.state === "shown" && !bar.busy)
                hideTimer.restart()
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: bar.shown && bar.failure
        onActivated: bar.close()
    }

    // The avoided button, in this item's coordinates; empty when there is none.
    readonly property rect _avoided: {
        const a = avoid
        if (!a || !a.visible || a.width <= 0)
            return Qt.rect(0, 0, 0, 0)
        // Read for the binding: any of them moves the button here.
        void (a.x + a.y + a.width + a.height + bar.width + bar.height)
        const p = a.mapToItem(bar, 0, 0)
        return Qt.rect(p.x, p.y, a.width, a.height)
    }
    readonly property real _natural: Math.max(280, label.implicitWidth + 32
                                              + (actionButton.visible ? actionButton.width + 8 : 0)
                                              + (closeButton.visible ? closeButton.width + 4 : 0))
    // Beside the button when the whole message fits left of it, 16 apart;
    // else above it.
    readonly property bool _beside: _avoided.width > 0 && _natural <= _avoided.x - 32
    readonly property real _lift: _avoided.width > 0 && !_beside ? bar.height - _avoided.y : 0

    Rectangle {
        id: card
        objectName: "snackbarCard"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: (bar._lift > 0 ? bar._lift + 8 : 16)
        width: bar._beside ? bar._natural : Math.min(parent.width - 32, bar._natural)
        x: bar._beside ? Math.min((parent.width - width) / 2, bar._avoided.x - 16 - width)
                       : (parent.width - width) / 2
        height: Math.max(label.implicitHeight + 28, actionButton.visible ? actionButton.height + 12 : 0,
                         closeButton.visible ? closeButton.height + 12 : 0)
        radius: Theme.radiusSnackbar
        color: Theme.colors.surfaceContainerHigh
        opacity: 0
        visible: opacity > 0
        Accessible.role: Accessible.AlertMessage
        Accessible.name: bar.text

        HoverHandler {
            id: hover
            objectName: "snackbarHover"
        }

        BodyText {
            id: label
            objectName: "snackbarText"
            anchors {
                left: parent.left
                right: actionButton.visible ? actionButton.left : closeButton.visible ? closeButton.left : parent.right
                verticalCenter: parent.verticalCenter; leftMargin: 16
                rightMargin: actionButton.visible || closeButton.visible ? 4 : 16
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

        IconButton {
            id: closeButton
            objectName: "snackbarClose"
            anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
            symbol: "close"
            toolTip: qsTr("Stäng")
            visible: bar.failure && !actionButton.visible
            onClicked: bar.close()
        }

        states: State {
            name: "shown"
            PropertyChanges { target: card; opacity: 1; anchors.bottomMargin: bar._lift > 0 ? bar._lift + 16 : 24 }
        }
        transitions: Transition {
            NumberAnimation { properties: "opacity,anchors.bottomMargin"; duration: 180; easing.type: Easing.OutCubic }
        }
    }
}
