// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// "Exportera som PDF": one page the size of the map, or a number of A4
// pages with the map scaled to fit them (landscape where it is wide).
// onResult(a4, pages) runs after "Välj fil…", and not at all otherwise.
AppDialog {
    id: dialog

    property bool a4: false
    property int pages: 1
    readonly property int maxPages: 16
    property var _onResult: null

    function ask(a4, pages, onResult) {
        dialog.a4 = a4
        dialog.pages = Math.max(1, Math.min(maxPages, pages))
        _onResult = onResult
        open()
    }

    title: qsTr("Exportera som PDF")
    acceptText: qsTr("Välj fil…")
    initialFocus: a4 ? a4Chip : fittedChip
    onAccepted: {
        const onResult = _onResult
        _onResult = null
        if (typeof onResult === "function")
            onResult(dialog.a4, dialog.pages)
    }

    Flow {
        width: parent.width
        spacing: 8
        AppChip {
            id: fittedChip
            objectName: "pdfFitted"
            text: qsTr("En sida i kartans storlek")
            checked: !dialog.a4
            Accessible.role: Accessible.RadioButton
            Accessible.checked: checked
            onClicked: dialog.a4 = false
        }
        AppChip {
            id: a4Chip
            objectName: "pdfA4"
            text: qsTr("A4-sidor")
            checked: dialog.a4
            Accessible.role: Accessible.RadioButton
            Accessible.checked: checked
            onClicked: dialog.a4 = true
        }
    }
    Row {
        visible: dialog.a4
        spacing: 4
        IconButton {
            objectName: "pdfFewerPages"
            symbol: "remove"
            toolTip: qsTr("Färre sidor")
            enabled: dialog.pages > 1
            onClicked: dialog.pages = Math.max(1, dialog.pages - 1)
        }
        Text {
            objectName: "pdfPageCount"
            anchors.verticalCenter: parent.verticalCenter
            width: 72
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("%Ln sidor", "", dialog.pages)
            font: Theme.font("bodyLarge")
            color: Theme.colors.onSurface
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        IconButton {
            objectName: "pdfMorePages"
            symbol: "add"
            toolTip: qsTr("Fler sidor")
            enabled: dialog.pages < dialog.maxPages
            onClicked: dialog.pages = Math.min(dialog.maxPages, dialog.pages + 1)
        }
    }
    MutedText {
        width: parent.width
        wrapMode: Text.Wrap
        text: dialog.a4 ? qsTr("Kartan skalas så att den får plats på sidorna, liggande när den är bred.")
                        : qsTr("Sidan blir lika stor som kartan; text och linjer förblir skarpa i alla storlekar.")
    }
}
