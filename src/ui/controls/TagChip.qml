// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Corvala

// A small pill with a tag symbol and a label. Tapping it runs `tapAction`; when
// `removeAction` is set a cross follows the label and runs only that. Without
// a tapAction the chip does not react to taps. Given less width than it asks
// for, the chip ends its label with an ellipsis.
Rectangle {
    id: chip

    property string label
    property bool selected: false
    property var tapAction: null
    property var removeAction: null

    readonly property color foreground: selected ? Theme.colors.primary
                                                 : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                                           Theme.colors.onSurface.b, 0.72)

    // From the label's own width, not the width it is given.
    implicitWidth: 20 + 14 + row.spacing + label.implicitWidth + (remover.visible ? row.spacing + remover.width : 0)
    implicitHeight: 28
    radius: height / 2
    color: selected ? Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.12)
                    : Theme.colors.surfaceContainerHigh
    border.width: 1
    border.color: selected ? Theme.colors.primary : Theme.colors.outline

    // A chip that does something on a tap is a button for the keyboard too:
    // Enter or Space taps it, Delete or Backspace runs removeAction.
    readonly property bool _tappable: typeof tapAction === "function"
    readonly property bool _removable: typeof removeAction === "function"
    activeFocusOnTab: _tappable || _removable
    Accessible.role: _tappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: chip.label
    Accessible.checkable: _tappable
    Accessible.checked: selected
    Accessible.focusable: _tappable || _removable
    Accessible.description: _removable ? qsTr("Delete tar bort taggen") : ""
    Accessible.onPressAction: if (_tappable) tapAction()
    Keys.onPressed: event => {
        if (event.isAutoRepeat || event.modifiers !== Qt.NoModifier)
            return
        if (_tappable && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)) {
            event.accepted = true
            tapAction()
        } else if (_removable && (event.key === Qt.Key_Delete || event.key === Qt.Key_Backspace)) {
            event.accepted = true
            removeAction()
        }
    }

    FocusRing {
        target: chip
        targetRadius: chip.radius
        shown: chip.activeFocus
        border.color: Theme.colors.primary
    }

    MouseArea {
        id: body
        objectName: "chipBody"
        anchors.fill: parent
        enabled: typeof chip.tapAction === "function"
        hoverEnabled: enabled
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: chip.tapAction()
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: chip.foreground
        opacity: body.pressed ? 0.12 : body.containsMouse ? 0.06 : 0
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4

        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "sell"
            size: 14
            color: chip.foreground
        }

        Label {
            id: label
            objectName: "chipLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(implicitWidth, chip.width - 20 - 14 - row.spacing
                                        - (remover.visible ? remover.width + row.spacing : 0)))
            elide: Text.ElideRight
            text: chip.label
            color: chip.foreground
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }

        // The cross has a round tap area of its own.
        Item {
            id: remover
            objectName: "chipRemove"
            visible: typeof chip.removeAction === "function"
            anchors.verticalCenter: parent.verticalCenter
            width: visible ? 18 : 0
            height: 18

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: chip.foreground
                opacity: removeArea.pressed ? 0.18 : removeArea.containsMouse ? 0.10 : 0
            }

            Symbol {
                anchors.centerIn: parent
                name: "close"
                size: 14
                color: chip.foreground
            }

            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Ta bort taggen %1").arg(chip.label)
            Accessible.onPressAction: chip.removeAction()
            MouseArea {
                id: removeArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: chip.removeAction()
            }
        }
    }
}
