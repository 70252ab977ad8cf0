// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// An empty trash: a large faint bin above one line of text.
Column {
    spacing: 12

    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "delete_outline"
        size: 72
        color: Theme.colors.onSurfaceVariant
        opacity: 0.35
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Papperskorgen är tom")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font: Theme.font("titleMedium")
        color: Theme.colors.onSurfaceVariant
    }
}
