// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import Corvala

// "Spara som template": a name, pre-filled with the map's title, and an
// optional description. onSave(name, description) runs only after "Spara"
// (Enter in the name field too; in the description Enter is a new line).
AppDialog {
    id: dialog

    property var _onSave: null

    function ask(mapTitle, onSave) {
        _onSave = onSave
        nameField.text = mapTitle
        descriptionField.text = ""
        open()
    }

    title: qsTr("Spara som template")
    titleDecoration: Component {
        Rectangle {
            width: 32; height: 32
            radius: 9
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.colors.primary }
                GradientStop { position: 1; color: Theme.colors.tertiary }
            }
            Symbol { anchors.centerIn: parent; name: "bookmark_add"; size: 18; color: "white" }
        }
    }
    initialFocus: nameField
    onAccepted: {
        const onSave = _onSave
        _onSave = null
        if (typeof onSave === "function")
            onSave(nameField.text, descriptionField.text)
    }

    AppTextField {
        id: nameField
        objectName: "templateNameField"
        width: parent.width
        label: qsTr("Namn")
        placeholderText: qsTr("t.ex. Veckoplan")
    }
    // Two lines of description show; more scroll inside the field.
    Flickable {
        id: descriptionScroller
        objectName: "templateDescriptionScroller"
        width: parent.width
        readonly property real lineHeight: descriptionField.lineCount > 0
                                           ? descriptionField.contentHeight / descriptionField.lineCount
                                           : descriptionField.font.pixelSize
        height: descriptionField.topPadding + descriptionField.bottomPadding + 2 * lineHeight
        contentWidth: width
        contentHeight: descriptionField.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        TextArea.flickable: AppTextArea {
            id: descriptionField
            objectName: "templateDescriptionField"
            label: qsTr("Beskrivning (valfritt)")
            placeholderText: qsTr("Kort om vad templaten används till")
        }
    }
}
