// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The gallery's search field and the button that closes it. Escape in the
// field closes it too; closing is the screen's to do (it clears the search).
Item {
    id: bar

    property alias text: field.text
    readonly property alias field: field

    signal closeRequested()

    implicitHeight: visible ? field.implicitHeight + 12 : 0

    AppTextField {
        id: field
        objectName: "searchField"
        anchors { left: parent.left; right: closeButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        symbol: "search"
        placeholderText: qsTr("Sök bland kartor")
        Accessible.name: qsTr("Sök bland kartor")
        inputMethodHints: Qt.ImhNoPredictiveText
        Keys.onEscapePressed: bar.closeRequested()
    }

    IconButton {
        id: closeButton
        objectName: "closeSearchButton"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        symbol: "close"
        toolTip: qsTr("Stäng sökning")
        onClicked: bar.closeRequested()
    }
}
