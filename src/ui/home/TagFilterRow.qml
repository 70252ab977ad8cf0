// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// "Alla" and one chip per tag; tapping the selected tag turns the filter off.
ListView {
    id: row

    required property HomeController controller

    implicitHeight: 44
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: [null].concat(controller.tags)

    delegate: Item {
        required property var modelData
        width: chip.implicitWidth
        height: row.height

        TagChip {
            id: chip
            anchors.verticalCenter: parent.verticalCenter
            objectName: parent.modelData === null ? "chip:Alla" : "chip:" + parent.modelData
            label: parent.modelData === null ? qsTr("Alla") : parent.modelData
            selected: parent.modelData === null ? !row.controller.filtering
                                                : row.controller.filtering && row.controller.filterTag === parent.modelData
            tapAction: () => {
                if (parent.modelData === null)
                    row.controller.clearTagFilter()
                else
                    row.controller.tapTag(parent.modelData)
            }
        }
    }
}
