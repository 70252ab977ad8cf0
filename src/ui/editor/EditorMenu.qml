// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Templates as T
import Corvala

// The editor's "Mer" menu: tags, save as template, rename, and export. chosen(value)
// follows a pick, after the menu has closed.
T.Popup {
    id: menu

    signal chosen(string value)

    property string _picked: ""

    readonly property var items: [
        { value: "fit", symbol: "zoom_out_map", label: qsTr("Visa hela kartan") },
        { value: "tags", symbol: "tag", label: qsTr("Hantera taggar") },
        { value: "template", symbol: "bookmark_add", label: qsTr("Spara som template") },
        { value: "rename", symbol: "edit", label: qsTr("Döp om") },
        { value: "png", symbol: "image", label: qsTr("Exportera som PNG…") },
        { value: "svg", symbol: "polyline", label: qsTr("Exportera som SVG…") },
        { value: "canvas", symbol: "data_object", label: qsTr("Exportera som JSON Canvas…") }
    ]

    onAboutToShow: _picked = ""
    onClosed: if (_picked.length > 0) chosen(_picked)

    padding: 0
    topPadding: 8
    bottomPadding: 8
    // As wide as its longest entry, which differs by language.
    implicitWidth: Math.max(280, column.widest)
    // Inside the window, whatever the entries' width.
    margins: 8
    implicitHeight: column.implicitHeight + topPadding + bottomPadding
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    contentItem: Column {
        id: column
        readonly property real widest: {
            let w = 0
            for (let i = 0; i < entries.count; ++i) {
                const entry = entries.itemAt(i)
                if (entry)
                    w = Math.max(w, entry.implicitWidth)
            }
            return w
        }
        Repeater {
            id: entries
            model: menu.items
            T.ItemDelegate {
                id: row
                required property var modelData
                objectName: "menu_" + modelData.value
                width: menu.width
                implicitWidth: leftPadding + implicitContentWidth + rightPadding
                implicitHeight: 48
                hoverEnabled: true
                leftPadding: 16
                rightPadding: 16
                onClicked: {
                    menu._picked = modelData.value
                    menu.close()
                }
                contentItem: Row {
                    spacing: 14
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.symbol
                        color: Theme.colors.onSurfaceVariant
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        font: Theme.font("bodyLarge")
                        color: Theme.colors.onSurface
                    }
                }
                background: Rectangle {
                    color: Theme.colors.onSurface
                    opacity: row.pressed ? 0.12 : row.hovered || row.visualFocus ? 0.08 : 0
                }
            }
        }
    }

    background: Rectangle {
        radius: 12
        color: Theme.colors.surfaceContainerHigh
        border.width: 1
        border.color: Qt.alpha(Theme.colors.outline, 0.4)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 120 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 90 }
    }
}
