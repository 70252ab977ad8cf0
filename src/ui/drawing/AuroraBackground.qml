// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The decorative background of the gallery and the editor: a soft glow of the
// primary colour from the top left and one of the tertiary colour from the
// bottom right, under the content. The glows take no pointer input.
Item {
    id: aurora

    default property alias content: contentHolder.data

    AuroraItem {
        objectName: "auroraGlows"
        anchors.fill: parent
        base: Theme.colors.windowBackground
        primary: Theme.colors.primary
        tertiary: Theme.colors.tertiary
        dark: Theme.dark
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
