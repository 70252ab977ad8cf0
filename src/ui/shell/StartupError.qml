// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvala

// Shown instead of the application when its data cannot be reached.
ApplicationWindow {
    id: window

    required property string message

    width: 560
    height: 240
    visible: true
    title: "Corvala"
    color: Theme.colors.windowBackground

    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16

        Text {
            width: parent.width
            text: qsTr("Corvala kunde inte starta")
            color: Theme.colors.onSurface
            font: Theme.font("titleLarge")
        }
        BodyText {
            width: parent.width
            text: window.message
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
        }
        AppButton {
            variant: "filled"
            text: qsTr("Avsluta")
            onClicked: Qt.quit()
        }
    }
}
