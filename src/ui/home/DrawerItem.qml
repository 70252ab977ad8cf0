// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvala

// One row of a side drawer: a symbol, a label filling the width and, when
// `count` is zero or more, a count badge. A selected row is tinted in the
// primary colour. The whole row is the tap target; tapped() comes once per
// activation, by mouse, touch, Space, Return or Enter.
T.AbstractButton {
    id: row

    property string symbol: ""
    property bool selected: false
    // A negative count shows no badge.
    property int count: -1

    signal tapped()

    readonly property color contentColor: selected ? Theme.colors.primary : Theme.colors.onSurface

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 48
    leftPadding: 16
    rightPadding: 14
    spacing: 14
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    font.pixelSize: 14
    font.weight: selected ? Font.Bold : Font.Medium
    font.letterSpacing: 0.1
    Accessible.name: count >= 0 ? text + ", " + countText.text : text
    Accessible.selected: selected

    onClicked: tapped()
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) row.clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) row.clicked() }

    contentItem: RowLayout {
        spacing: row.spacing

        Symbol {
            objectName: "drawerItemSymbol"
            name: row.symbol
            size: 22
            color: row.contentColor
        }
        Text {
            objectName: "drawerItemLabel"
            Layout.fillWidth: true
            text: row.text
            font: row.font
            color: row.contentColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        Rectangle {
            id: badge
            objectName: "countBadge"
            visible: row.count >= 0
            implicitWidth: Math.max(height, countText.implicitWidth + 16)
            implicitHeight: 22
            radius: 20
            color: Theme.colors.surfaceContainerHigh

            Text {
                id: countText
                objectName: "countText"
                anchors.centerIn: parent
                text: Number(row.count).toLocaleString(Qt.locale(), "f", 0)
                font.pixelSize: 11
                font.weight: Font.Bold
                color: Qt.alpha(Theme.colors.onSurface, 0.7)
            }
        }
    }

    background: Rectangle {
        id: container
        objectName: "drawerItemBackground"
        implicitHeight: 48
        radius: 12
        color: row.selected ? Qt.alpha(Theme.colors.primary, 0.12) : Qt.alpha(Theme.colors.primary, 0)
        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }

        StateLayer {
            id: stateLayer
            anchors.fill: parent
            radius: parent.radius
            color: row.contentColor
            hovered: row.hovered
            pressed: false
        }

        // The press: a band of the content colour that spreads from where the
        // row was pressed to its whole width, then fades once released. Its
        // ends are as round as the row's, so it never leaves the row's shape.
        Rectangle {
            id: ripple
            property real centre: parent.width / 2
            property real spread: 0
            readonly property real bandWidth: parent.height + spread * (parent.width - parent.height)
            x: Math.max(0, Math.min(parent.width - bandWidth, centre - bandWidth / 2))
            width: bandWidth
            height: parent.height
            radius: parent.radius
            color: row.contentColor
            opacity: 0
        }

        FocusRing {
            target: container
            targetRadius: container.radius
            shown: row.visualFocus
            border.color: Theme.colors.primary
        }
    }

    onPressed: {
        fade.stop()
        ripple.centre = pressX
        ripple.spread = 0
        ripple.opacity = 0.12
        spreading.restart()
    }
    onReleased: fade.restart()
    onCanceled: fade.restart()

    NumberAnimation {
        id: spreading
        target: ripple
        property: "spread"
        to: 1
        duration: 260
        easing.type: Easing.OutCubic
    }
    // Lingers a moment, so that a quick tap still shows the band.
    SequentialAnimation {
        id: fade
        PauseAnimation { duration: 90 }
        NumberAnimation { target: ripple; property: "opacity"; to: 0; duration: 220 }
    }
}
