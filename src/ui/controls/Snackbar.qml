// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The transient message at the bottom of the window: floating, rounded, gone
// after four seconds. A new message replaces the one shown.
Item {
    id: bar

    property string text: ""
    property int timeout: 4000
    readonly property bool shown: card.opacity > 0 && text.length > 0

    function show(message) {
        text = message
        card.state = "shown"
        hideTimer.restart()
    }

    anchors.fill: parent
    z: 1000

    Connections {
        target: Messages
        function onShown(text) { bar.show(text) }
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
        width: Math.min(parent.width - 32, Math.max(280, label.implicitWidth + 32))
        height: label.implicitHeight + 28
        radius: Theme.radiusSnackbar
        color: Theme.colors.surfaceContainerHigh
        opacity: 0
        visible: opacity > 0

        BodyText {
            id: label
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
            text: bar.text
            wrapMode: Text.Wrap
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
