// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T

// The name and description a screen reader gives a popup. A popup's own
// Accessible properties name nothing it shows; these go on the item that
// holds its content, which is what assistive technology sees as the dialog.
QtObject {
    id: naming

    required property T.Popup popup
    property string name: ""
    property string description: ""

    readonly property Item _item: popup.contentItem ? popup.contentItem.parent : null

    property Binding _name: Binding {
        target: naming._item
        when: naming._item !== null
        property: "Accessible.name"
        value: naming.name
    }
    property Binding _description: Binding {
        target: naming._item
        when: naming._item !== null
        property: "Accessible.description"
        value: naming.description
    }
}
