// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvala

// The trash view's count and its emptying button; nothing while it is empty.
Item {
    id: header

    required property HomeController controller

    signal emptyRequested()

    implicitHeight: visible ? 56 : 0

    RowLayout {
        anchors.fill: parent

        MutedText {
            objectName: "trashCount"
            Layout.fillWidth: true
            text: header.controller.trashCountText
            elide: Text.ElideRight
        }
        AppButton {
            objectName: "emptyTrashButton"
            variant: "tonal"
            danger: true
            symbol: "delete_sweep"
            text: qsTr("Töm papperskorgen")
            onClicked: header.emptyRequested()
        }
    }
}
