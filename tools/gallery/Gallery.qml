// SPDX-License-Identifier: Apache-2.0

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvala
import Corvala.Testing

// Every shared component on one page, in the states worth looking at.
ApplicationWindow {
    id: window

    // 1 light, 2 dark: set by --light / --dark.
    property int themeChoice: 2
    property bool openDialog: false
    property bool openSheet: false
    property bool openDrawer: false
    // The drawer's account area as for a signed-in user: set by --signed-in.
    property bool signedIn: false

    width: 1280
    height: 900
    visible: true
    title: "Corvala – komponenter"
    color: Theme.colors.windowBackground

    // The theme follows the state's choice, which the drawer's theme rows change.
    Binding {
        target: Theme
        property: "choice"
        value: AppState.theme
    }

    // A titled group of examples.
    component Section: ColumnLayout {
        property alias title: heading.text
        default property alias items: body.data
        spacing: 12
        Text {
            id: heading
            font: Theme.font("titleSmall")
            color: Theme.colors.onSurfaceVariant
        }
        ColumnLayout {
            id: body
            spacing: 12
        }
    }

    Flickable {
        id: page
        anchors.fill: parent
        contentHeight: columns.implicitHeight + 64
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: columns
            x: 40
            y: 32
            width: page.width - 80
            spacing: 28

            Text {
                text: "Komponenter"
                font: Theme.font("headlineSmall")
                color: Theme.colors.onSurface
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 56

                ColumnLayout {
                    id: leftColumn
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 640
                    spacing: 32

                    Section {
                        title: "Knappar"
                        Flow {
                            Layout.fillWidth: true
                            spacing: 12
                            AppButton { variant: "filled"; text: "Spara"; symbol: "check" }
                            AppButton { variant: "tonal"; text: "Dela" }
                            AppButton { variant: "outlined"; text: "Exportera"; symbol: "ios_share" }
                            AppButton { variant: "text"; text: "Avbryt" }
                            AppButton { variant: "elevated"; text: "Ny karta"; symbol: "add" }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 12
                            AppButton { variant: "filled"; danger: true; text: "Radera"; symbol: "delete_outline" }
                            AppButton { variant: "tonal"; danger: true; text: "Töm papperskorgen" }
                            AppButton { variant: "outlined"; danger: true; text: "Logga ut" }
                            AppButton { variant: "text"; danger: true; text: "Ta bort" }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 12
                            AppButton { variant: "filled"; text: "Spara"; enabled: false }
                            AppButton { variant: "tonal"; text: "Dela"; enabled: false }
                            AppButton { variant: "outlined"; text: "Exportera"; enabled: false }
                            AppButton { variant: "text"; text: "Avbryt"; enabled: false }
                            AppButton { variant: "elevated"; text: "Ny karta"; enabled: false }
                        }
                    }

                    Section {
                        title: "Ikonknappar och verktygstips"
                        Row {
                            spacing: 8
                            BackButton {}
                            IconButton { symbol: "search"; toolTip: "Sök bland kartor" }
                            IconButton { symbol: "sell"; toolTip: "Taggar" }
                            IconButton { symbol: "add"; toolTip: "Ny karta" }
                            IconButton { symbol: "delete_outline"; toolTip: "Flytta till papperskorgen" }
                            IconButton { symbol: "close"; toolTip: "Stäng"; enabled: false }
                            IconButton { symbol: "delete_outline"; containerColor: Theme.colors.surface }
                            IconButton {
                                symbol: "info_outline"
                                // A tooltip that stays, to be seen without hovering.
                                AppToolTip {
                                    visible: !confirmDialog.visible && !templateSheet.visible && !drawer.visible
                                    delay: 0
                                    x: parent.width + 8
                                    y: Math.round((parent.height - height) / 2)
                                    text: "Om kartan"
                                }
                            }
                        }
                    }

                    Section {
                        title: "Chips"
                        Flow {
                            Layout.fillWidth: true
                            spacing: 8
                            AppChip { text: "projekt"; symbol: "sell" }
                            AppChip { text: "idéer"; symbol: "sell" }
                            AppChip { text: "Favoriter"; symbol: "star_outline"; checkable: true; checked: true }
                            AppChip { text: "Senast ändrade" }
                            AppChip { text: "Arkiverad"; enabled: false }
                        }
                    }

                    Section {
                        title: "Kort och avdelare"
                        AppCard {
                            Layout.fillWidth: true
                            ColumnLayout {
                                anchors.fill: parent
                                spacing: 12
                                Text {
                                    text: "Resplan 2026"
                                    font: Theme.font("titleMedium")
                                    color: Theme.colors.onSurface
                                }
                                BodyText {
                                    Layout.fillWidth: true
                                    text: "Vart vi åker, vad det kostar och vem som bokar vad: en ruta per fråga."
                                    wrapMode: Text.Wrap
                                }
                                MutedText {
                                    Layout.fillWidth: true
                                    text: "12 rutor · ändrad i går"
                                }
                                AppDivider { Layout.fillWidth: true }
                                Row {
                                    spacing: 8
                                    AppChip { text: "resor"; symbol: "sell" }
                                    AppChip { text: "2026"; symbol: "sell" }
                                }
                            }
                        }
                    }
                }

                ColumnLayout {
                    id: rightColumn
                    Layout.alignment: Qt.AlignTop
                    Layout.fillWidth: true
                    spacing: 32

                    Section {
                        title: "Textfält"
                        AppTextField {
                            Layout.fillWidth: true
                            label: "Namn"
                            text: "Resplan 2026"
                        }
                        AppTextField {
                            id: searchField
                            Layout.fillWidth: true
                            label: "Sök"
                            symbol: "search"
                            placeholderText: "Titel eller tagg"
                        }
                        AppTextField {
                            Layout.fillWidth: true
                            label: "Tagg"
                            symbol: "sell"
                        }
                        AppTextField {
                            Layout.fillWidth: true
                            placeholderText: "Utan etikett, bara en ledtext"
                        }
                        AppTextField {
                            Layout.fillWidth: true
                            label: "Inaktiverat"
                            text: "Går inte att ändra"
                            enabled: false
                        }
                        AppTextArea {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 120
                            label: "Beskrivning"
                            text: "En karta över resan: boende, tåg och allt som ska packas.\nAndra raden."
                        }
                    }

                    Section {
                        title: "Dialoger"
                        Row {
                            spacing: 12
                            AppButton {
                                variant: "tonal"
                                text: "Bekräftelse"
                                onClicked: window.askDelete()
                            }
                            AppButton {
                                variant: "tonal"
                                text: "Bottenark"
                                onClicked: window.chooseTemplate()
                            }
                            AppButton {
                                variant: "outlined"
                                text: "Meddelande"
                                onClicked: Messages.show("Kartan sparades")
                            }
                            AppButton {
                                variant: "tonal"
                                symbol: "menu"
                                text: "Sidopanel"
                                onClicked: drawer.open()
                            }
                        }
                    }
                }
            }
        }
    }

    function askDelete() {
        confirmDialog.ask("Flytta till papperskorgen?",
                          "Kartan \"Resplan 2026\" flyttas till papperskorgen. Du kan återställa den därifrån.",
                          "Flytta", true, () => Messages.show("Flyttad till papperskorgen"))
    }

    function chooseTemplate() {
        templateSheet.show(value => Messages.show("Vald mall: " + value))
    }

    ConfirmDialog {
        id: confirmDialog
    }

    AppDrawer {
        id: drawer
        auth: window.signedIn ? demoAccount : AppState.auth
        onLoginRequested: Messages.show("Inloggningen kommer snart")
    }

    // A stand-in account: without a backend nobody is ever signed in.
    FakeAuthService {
        id: demoAccount
        isLoggedIn: true
        email: "maja.lindqvist@exempel.se"
        onIsLoggedInChanged: if (!isLoggedIn) window.signedIn = false
    }

    BottomSheet {
        id: templateSheet

        ColumnLayout {
            anchors.fill: parent
            spacing: 16

            Text {
                text: "Ny karta från mall"
                font: Theme.font("titleLarge")
                color: Theme.colors.onSurface
            }
            Text {
                Layout.fillWidth: true
                text: "Välj en mall att börja från. Dra i handtaget för att ändra höjden."
                font: Theme.font("bodyMedium")
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: [
                        { name: "Tom karta", about: "En ruta i mitten" },
                        { name: "Projekt", about: "Mål, steg och risker" },
                        { name: "Resa", about: "Boende, resor, packning" },
                        { name: "Veckoplan", about: "Sju dagar, en ruta var" }
                    ]
                    AppCard {
                        id: templateCard
                        required property var modelData
                        Layout.fillWidth: true
                        Column {
                            spacing: 4
                            Text {
                                text: templateCard.modelData.name
                                font: Theme.font("titleSmall")
                                color: Theme.colors.onSurface
                            }
                            Text {
                                text: templateCard.modelData.about
                                font: Theme.font("bodySmall")
                                color: Theme.colors.onSurfaceVariant
                            }
                        }
                        TapHandler { onTapped: templateSheet.finish(templateCard.modelData.name) }
                    }
                }
            }
            Item { Layout.fillHeight: true }
            AppButton {
                Layout.alignment: Qt.AlignRight
                variant: "text"
                text: "Avbryt"
                onClicked: templateSheet.close()
            }
        }
    }

    // Long enough to stay in every screenshot.
    Snackbar {
        id: snackbar
        timeout: 600000
    }

    Component.onCompleted: {
        AppState.setTheme(themeChoice)
        searchField.forceActiveFocus(Qt.TabFocusReason)
        Messages.show("Kartan sparades")
        if (openDialog)
            askDelete()
        if (openSheet)
            chooseTemplate()
        if (openDrawer)
            drawer.open()
    }
}
