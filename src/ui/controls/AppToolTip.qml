// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// A short explanation that appears above its parent after half a second of hovering.
T.ToolTip {
    id: toolTip

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: -height - 6
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    margins: 6
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    delay: 500
    font: Theme.font("bodySmall")
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        id: label
        text: toolTip.text
        font: toolTip.font
        // The background is dark in both themes.
        color: "#ffffff"
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        id: container
        radius: Theme.radiusTooltip
        color: Theme.colors.tooltipBackground
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 }
    }
}
