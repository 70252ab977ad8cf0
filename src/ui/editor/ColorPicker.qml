// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Corvala

// The six JSON Canvas colours and the plain look, as a row of swatches
// below the button that opens it; chosen(color) follows a pick ("" for plain).
T.Popup {
    id: picker

    PopupName { popup: picker; name: qsTr("Färg") }

    // The colour now, marked in the row.
    property string current: ""
    signal chosen(string color)

    readonly property var _names: [qsTr("Ingen färg"), qsTr("Röd"), qsTr("Orange"), qsTr("Gul"), qsTr("Grön"),
                                   qsTr("Cyan"), qsTr("Lila")]

    padding: 8
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    onOpened: swatches.children[0].forceActiveFocus(Qt.PopupFocusReason)

    background: Rectangle {
        radius: 14
        color: Theme.colors.surfaceContainerHigh
        border.width: 1
        border.color: Theme.colors.outlineVariant
    }
    contentItem: Row {
        id: swatches
        spacing: 6
        Repeater {
            model: ["", "1", "2", "3", "4", "5", "6"]
            T.AbstractButton {
                id: swatch
                required property string modelData
                required property int index
                objectName: "swatch:" + (modelData.length > 0 ? modelData : "none")
                implicitWidth: 30
                implicitHeight: 30
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: picker._names[index]
                Accessible.checkable: true
                Accessible.checked: picker.current === modelData
                KeyNavigation.right: index < 6 ? swatches.children[index + 1] : null
                KeyNavigation.left: index > 0 ? swatches.children[index - 1] : null
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    picker.close()
                    picker.chosen(modelData)
                }
                background: Rectangle {
                    radius: width / 2
                    color: swatch.modelData.length > 0 ? NodeStyle.fillOf(swatch.modelData, Theme.dark, true)
                                                       : Theme.colors.surface
                    border.width: picker.current === swatch.modelData || swatch.activeFocus || swatch.hovered ? 3 : 1.5
                    border.color: swatch.modelData.length > 0
                                  ? NodeStyle.borderOf(swatch.modelData, Theme.dark, Theme.colors.outline)
                                  : Theme.colors.outline
                    Symbol {
                        anchors.centerIn: parent
                        visible: swatch.modelData.length === 0
                        name: "format_color_reset"
                        size: 16
                        color: Theme.colors.onSurfaceVariant
                    }
                }
            }
        }
    }
}
