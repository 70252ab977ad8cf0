// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvala

// The keyboard commands of the gallery and the editor, grouped by where they
// work. Kept beside the screens' own key handling (HomeScreen, EditorScreen):
// a command added there belongs here too.
InfoDialog {
    id: dialog

    title: qsTr("Kortkommandon")
    maxWidth: 560

    readonly property var groups: [
        { heading: qsTr("ÖVERALLT"), rows: [
            //: Key names in the list of keyboard commands: as printed on the user's keyboard.
            [qsTr("F1"), qsTr("Visa kortkommandona")],
            [qsTr("Ctrl+Q"), qsTr("Avsluta (den öppna mapen sparas)")],
            [qsTr("Enter, Esc"), qsTr("I en dialogruta: den förvalda knappen, Avbryt")],
        ] },
        { heading: qsTr("GALLERIET"), rows: [
            [qsTr("Ctrl+N"), qsTr("Skapa ny map")],
            [qsTr("Ctrl+F"), qsTr("Sök bland mapparna")],
            [qsTr("Esc"), qsTr("Stäng sökningen")],
        ] },
        { heading: qsTr("EDITORN"), rows: [
            [qsTr("Ctrl+N"), qsTr("Ny nod")],
            [qsTr("Enter"), qsTr("Skriv i den markerade noden")],
            [qsTr("Ctrl+A"), qsTr("Markera alla noder")],
            [qsTr("Ctrl+C"), qsTr("Kopiera")],
            [qsTr("Ctrl+X"), qsTr("Klipp ut")],
            [qsTr("Ctrl+V"), qsTr("Klistra in")],
            [qsTr("Ctrl+D"), qsTr("Duplicera")],
            [qsTr("Delete, Backsteg"), qsTr("Ta bort det markerade")],
            [qsTr("Piltangenter"), qsTr("Flytta det markerade (med Skift i små steg)")],
            [qsTr("Ctrl+L"), qsTr("Länka den markerade noden till en annan")],
            [qsTr("Tab, Piltangenter, Enter"), qsTr("Under länkning: välj noden länken går till, och länka")],
            [qsTr("Esc"), qsTr("Avmarkera, eller avbryt en länk")],
            [qsTr("Ctrl+Z"), qsTr("Ångra")],
            [qsTr("Ctrl+Skift+Z, Ctrl+Y"), qsTr("Gör om")],
            [qsTr("Ctrl+F"), qsTr("Sök i kartan")],
            [qsTr("F3, Skift+F3"), qsTr("Nästa, föregående träff")],
            [qsTr("Ctrl+1"), qsTr("Visa hela kartan")],
            [qsTr("Ctrl+2"), qsTr("Visa det markerade")],
            [qsTr("Ctrl+0"), qsTr("Centrera vyn")],
            [qsTr("Ctrl++, Ctrl+−"), qsTr("Zooma in, zooma ut")],
            [qsTr("F6, Ctrl+Tab"), qsTr("Växla mellan verktygsraden och kartan (med Skift bakåt)")],
            [qsTr("F10"), qsTr("Öppna menyn Mer")],
        ] },
    ]

    Repeater {
        model: dialog.groups

        Column {
            id: group
            required property var modelData
            width: parent.width
            spacing: 6
            bottomPadding: 6

            MutedText {
                text: group.modelData.heading
                font.weight: Font.Bold
                font.letterSpacing: 1.2
                bottomPadding: 2
            }
            Repeater {
                model: group.modelData.rows

                RowLayout {
                    id: row
                    required property var modelData
                    width: group.width
                    spacing: 16

                    // The keys, each in a cap of its own.
                    Flow {
                        Layout.preferredWidth: Math.min(190, group.width * 0.42)
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Repeater {
                            model: row.modelData[0].split(", ")
                            Rectangle {
                                required property string modelData
                                objectName: "shortcutKey"
                                implicitWidth: keyText.implicitWidth + 14
                                implicitHeight: keyText.implicitHeight + 6
                                radius: 6
                                color: Theme.colors.surface
                                border.color: Qt.alpha(Theme.colors.outline, 0.9)
                                Text {
                                    id: keyText
                                    anchors.centerIn: parent
                                    text: parent.modelData
                                    font.pixelSize: 12
                                    font.weight: Font.DemiBold
                                    color: Theme.colors.onSurface
                                }
                            }
                        }
                    }
                    BodyText {
                        objectName: "shortcutAction"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        topPadding: 2
                        text: row.modelData[1]
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
