// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// "Alla" and one chip per tag; tapping the selected tag turns the filter off.
ListView {
    id: row

    implicitHeight: 44
    orientation: ListView.Horizontal
    spacing: 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: [null].concat(AppState.allTags)

    delegate: Item {
        required property var modelData
        width: chip.implicitWidth
        height: row.height

        TagChip {
            id: chip
            anchors.verticalCenter: parent.verticalCenter
            objectName: parent.modelData === null ? "chip:Alla" : "chip:" + parent.modelData
            label: parent.modelData === null ? qsTr("Alla") : parent.modelData
            selected: parent.modelData === null ? AppState.filterTag === null || AppState.filterTag === undefined
                                                : AppState.filterTag === parent.modelData
            tapAction: () => {
                const tag = parent.modelData
                if (tag === null || AppState.filterTag === tag)
                    AppState.setFilterTagValue(null)
                else
                    AppState.setFilterTagValue(tag)
            }
        }
    }
}
