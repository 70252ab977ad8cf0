// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// "Döp om map": one field with the current title. onResult(text) runs with
// the field's text after "Spara" or Enter (the dialog's, in the field too),
// and not at all otherwise.
AppDialog {
    id: dialog

    property var _onResult: null

    function ask(currentTitle, onResult) {
        _onResult = onResult
        titleField.text = currentTitle
        open()
    }

    title: qsTr("Döp om map")
    initialFocus: titleField
    onOpened: titleField.selectAll()
    onAccepted: {
        const onResult = _onResult
        _onResult = null
        if (typeof onResult === "function")
            onResult(titleField.text)
    }

    AppTextField {
        id: titleField
        objectName: "renameField"
        width: parent.width
        //: Placeholder of the field for the map's title.
        placeholderText: qsTr("Titel")
    }
}
