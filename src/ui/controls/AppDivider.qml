// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// A 1 px line between groups: horizontal by default, fills the width it is given.
Rectangle {
    id: divider

    property bool vertical: false

    implicitWidth: vertical ? 1 : 0
    implicitHeight: vertical ? 0 : 1
    color: Theme.colors.outline
}
