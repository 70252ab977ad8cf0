// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// A search that leaves no map: what was searched for, and a way back to all.
Column {
    id: empty

    property string searchText
    // The widest the text may be; a long search wraps, then ends in an ellipsis.
    property real maxWidth: 360

    signal clearRequested()

    spacing: 12

    Symbol {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "search"
        size: 72
        color: Theme.colors.onSurfaceVariant
        opacity: 0.35
    }
    Text {
        objectName: "noMatchText"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, empty.maxWidth)
        text: qsTr("Inga kartor matchar ”%1”").arg(empty.searchText)
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        font: Theme.font("titleMedium")
        color: Theme.colors.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    Item { width: 1; height: 4 }
    AppButton {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "clearSearchButton"
        variant: "tonal"
        text: qsTr("Rensa sökning")
        onClicked: empty.clearRequested()
    }
}
