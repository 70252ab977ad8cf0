// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Corvala

// The home screen's side drawer, from the left edge: the views (all maps, the
// trash) with their counts, the import, the keyboard commands and "Om
// Corvala", the theme choice and the account. Choosing a view
// closes the drawer; choosing a theme leaves it open to show the change.
//
//   AppDrawer { id: drawer; onLoginRequested: stack.push(loginScreen) }
T.Drawer {
    id: drawer

    // Who is signed in. The application's, unless a test or the gallery hands
    // in a stand-in.
    property AuthService auth: AppState.auth
    readonly property bool signedIn: auth ? auth.isLoggedIn : false

    // "Logga in för sync" was chosen; the drawer is already closing.
    signal loginRequested()
    // The user asked to import a JSON Canvas file.
    signal importRequested()

    PopupName { popup: drawer; name: qsTr("Meny") }

    parent: T.Overlay.overlay
    edge: Qt.LeftEdge
    width: Math.min(300, parent ? parent.width - 56 : 300)
    height: parent ? parent.height : 0
    modal: true
    dim: true
    focus: true
    topPadding: 24
    bottomPadding: 16
    leftPadding: 12
    rightPadding: 12

    // A row of the view or theme groups, with the drawer's insets.
    component Entry: DrawerItem {
        Layout.fillWidth: true
    }

    // A line across the drawer between groups.
    component Divider: AppDivider {
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        color: Qt.alpha(Theme.colors.outline, Theme.dark ? 1 : 0.9)
    }

    // A button as wide as the drawer, its symbol and text in the middle.
    component WideButton: AppButton {
        Layout.fillWidth: true
        implicitWidth: implicitContentWidth + 36
        leftPadding: Math.max(18, Math.floor((width - implicitContentWidth) / 2))
        rightPadding: leftPadding
    }

    contentItem: ColumnLayout {
        id: content
        spacing: 0

        RowLayout {
            id: header
            objectName: "drawerHeader"
            Layout.leftMargin: 12
            Layout.bottomMargin: 16
            spacing: 12

            // The logo, 36 by 36, in a soft glow of the primary colour.
            Item {
                id: logo
                implicitWidth: 36
                implicitHeight: 36

                SoftGlow {
                    objectName: "drawerLogoGlow"
                    anchors.fill: parent
                    radius: 10
                    blur: 16
                    color: { Theme.dark; return Qt.alpha(Theme.targetColor("primary"), Theme.dark ? 0.35 : 0.28) }
                }
                Image {
                    objectName: "drawerLogo"
                    anchors.fill: parent
                    source: "qrc:/Corvala/assets/logo.png"
                    sourceSize: Qt.size(72, 72)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
            }

            // The name, painted from the primary to the tertiary colour. On a
            // Canvas: no shader, so the software renderer shows it too, and
            // smooth at any pixel density (a Shape's outlines are not smoothed
            // by the default renderer without multisampling).
            Canvas {
                id: title
                objectName: "drawerTitle"
                readonly property string text: "Corvala"
                readonly property font font: Qt.font({ pixelSize: 26, weight: Font.ExtraBold })
                readonly property color from: Theme.colors.primary
                readonly property color to: Theme.colors.tertiary
                // Room for heavy glyphs that reach past their advance.
                readonly property int slack: 2
                // The default family, by its generic name: the canvas refuses
                // aliases such as "Sans Serif", the usual default on Linux.
                readonly property string cssFont: font.weight + " " + font.pixelSize + "px sans-serif"

                implicitWidth: Math.ceil(metrics.advanceWidth(text)) + 2 * slack
                implicitHeight: Math.ceil(metrics.height)
                Accessible.role: Accessible.Heading
                Accessible.name: text

                FontMetrics { id: metrics; font: title.font }

                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.font = cssFont
                    const gradient = ctx.createLinearGradient(slack, 0, width - slack, 0)
                    gradient.addColorStop(0, from)
                    gradient.addColorStop(1, to)
                    ctx.fillStyle = gradient
                    ctx.fillText(text, slack, metrics.ascent)
                }
                // The theme fades its colours: each step repaints.
                onFromChanged: requestPaint()
                onToChanged: requestPaint()
            }
        }

        Divider {}

        Entry {
            objectName: "viewAll"
            symbol: "bubble_chart"
            text: qsTr("Alla maps")
            count: AppState.activeCount
            selected: !AppState.showingTrash
            onTapped: {
                AppState.showActive()
                drawer.close()
            }
        }
        Entry {
            objectName: "viewTrash"
            symbol: "delete_outline"
            text: qsTr("Papperskorg")
            count: AppState.trashCount
            selected: AppState.showingTrash
            onTapped: {
                AppState.showTrash()
                drawer.close()
            }
        }

        Entry {
            objectName: "importCanvas"
            symbol: "file_open"
            text: qsTr("Importera JSON Canvas…")
            onTapped: {
                drawer.close()
                drawer.importRequested()
            }
        }
        Entry {
            objectName: "showShortcuts"
            symbol: "keyboard"
            text: qsTr("Kortkommandon")
            onTapped: {
                drawer.close()
                Help.showShortcuts()
            }
        }
        Entry {
            objectName: "showAbout"
            symbol: "info_outline"
            text: qsTr("Om Corvala")
            onTapped: {
                drawer.close()
                Help.showAbout()
            }
        }

        Divider {}

        MutedText {
            objectName: "themeHeading"
            Layout.leftMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            text: qsTr("TEMA")
            font.weight: Font.Bold
            font.letterSpacing: 1.6
        }

        Repeater {
            model: [
                { name: "themeDark", symbol: "dark_mode", text: qsTr("Mörkt"), choice: AppState.Dark },
                { name: "themeLight", symbol: "light_mode", text: qsTr("Ljust"), choice: AppState.Light },
                { name: "themeSystem", symbol: "devices", text: qsTr("System"), choice: AppState.System },
            ]
            Entry {
                required property var modelData
                objectName: modelData.name
                symbol: modelData.symbol
                text: modelData.text
                selected: AppState.theme === modelData.choice
                onTapped: AppState.setTheme(modelData.choice)
            }
        }

        // Whatever height is left keeps the account at the bottom.
        Item {
            Layout.fillHeight: true
            Layout.minimumHeight: 16
        }

        Divider {}

        ColumnLayout {
            id: account
            objectName: "account"
            Layout.fillWidth: true
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.topMargin: 8
            spacing: 4

            WideButton {
                objectName: "loginButton"
                visible: !drawer.signedIn
                variant: "filled"
                symbol: "cloud_sync"
                text: qsTr("Logga in för sync")
                onClicked: {
                    drawer.close()
                    drawer.loginRequested()
                }
            }

            MutedText {
                visible: drawer.signedIn
                Layout.leftMargin: 4
                text: qsTr("Inloggad som")
                font.weight: Font.Bold
            }
            BodyText {
                objectName: "accountEmail"
                visible: drawer.signedIn
                Layout.fillWidth: true
                Layout.leftMargin: 4
                Layout.bottomMargin: 8
                text: drawer.auth ? drawer.auth.email : ""
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            WideButton {
                objectName: "logoutButton"
                visible: drawer.signedIn
                variant: "tonal"
                symbol: "logout"
                text: qsTr("Logga ut")
                onClicked: {
                    drawer.close()
                    drawer.auth.signOutInBackground()
                }
            }
        }
    }

    background: Item {
        // Only the right edge is on screen: the shadow shows there alone.
        ElevationShadow {
            anchors.fill: parent
            level: 1
        }
        Rectangle {
            anchors.fill: parent
            color: Theme.colors.windowBackground
        }
        AppDivider {
            anchors { top: parent.top; bottom: parent.bottom; right: parent.right }
            vertical: true
            color: Qt.alpha(Theme.colors.outline, 0.6)
        }
    }

    T.Overlay.modal: Rectangle {
        color: Qt.alpha(Theme.colors.scrim, Theme.dark ? 0.55 : 0.32)
    }

    enter: Transition {
        NumberAnimation { property: "position"; duration: 260; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "position"; duration: 200; easing.type: Easing.InCubic }
    }
}
