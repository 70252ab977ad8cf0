import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import QtQuick.Templates as T
import Corvala

// The home screen's side drawer, from the left edge: the views (all maps, the
// trash) with their counts, the theme choice and the account. Choosing a view
// closes the drawer; choosing a theme leaves it open to show the change.
//
//   AppDrawer { id: drawer; onLoginRequested: stack.push(loginScreen) }
T.Drawer {
    id: drawer

    // Who is signed in: isLoggedIn, email and signOutInBackground(). The
    // application's, unless a test or the gallery hands in another.
    property QtObject auth: AppState.auth
    readonly property bool signedIn: auth ? auth.isLoggedIn : false

    // "Logga in för sync" was chosen; the drawer is already closing.
    signal loginRequested()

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

    contentItem: ColumnLayout {
        id: content
        spacing: 0

        RowLayout {
            id: header
            objectName: "drawerHeader"
            Layout.leftMargin: 12
            Layout.bottomMargin: 16
            spacing: 12

            // The logo on a rounded tile, in a soft glow of the primary colour.
            Item {
                id: logo
                implicitWidth: 36
                implicitHeight: 36

                Repeater {
                    id: glow
                    model: 6
                    Rectangle {
                        required property int index
                        readonly property real spread: (index + 1) * 1.6
                        x: -spread
                        y: -spread
                        width: logo.width + 2 * spread
                        height: logo.height + 2 * spread
                        radius: tile.radius + spread
                        color: Theme.colors.primary
                        opacity: (Theme.dark ? 0.11 : 0.08) * (1 - index / glow.count)
                    }
                }
                Rectangle {
                    id: tile
                    anchors.fill: parent
                    radius: 10
                    color: Theme.colors.surfaceContainerHigh
                    border.width: 1
                    border.color: Qt.alpha(Theme.colors.primary, 0.25)
                }
                Image {
                    objectName: "drawerLogo"
                    anchors.fill: parent
                    anchors.margins: 3
                    source: "qrc:/Corvala/assets/logo.png"
                    sourceSize: Qt.size(96, 96)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
            }

            // The name, painted from the primary to the tertiary colour. The
            // letters are outlines in a Shape: no shader, so every renderer
            // draws the gradient.
            Shape {
                id: title
                objectName: "drawerTitle"
                readonly property string text: "Corvala"
                readonly property font titleFont: Qt.font({ pixelSize: 26, weight: Font.ExtraBold,
                                                            letterSpacing: -0.4 })
                implicitWidth: metrics.advanceWidth(text) + 2
                implicitHeight: metrics.height
                Accessible.role: Accessible.Heading
                Accessible.name: text

                FontMetrics { id: metrics; font: title.titleFont }

                ShapePath {
                    fillRule: ShapePath.WindingFill
                    strokeWidth: -1
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0
                        x2: title.implicitWidth; y2: 0
                        GradientStop { position: 0; color: Theme.colors.primary }
                        GradientStop { position: 1; color: Theme.colors.tertiary }
                    }
                    PathText {
                        x: 0
                        y: metrics.ascent
                        text: title.text
                        font: title.titleFont
                    }
                }
            }
        }

        Divider {}

        Entry {
            objectName: "viewAll"
            symbol: "bubble_chart"
            text: "Alla maps"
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
            text: "Papperskorg"
            count: AppState.trashCount
            selected: AppState.showingTrash
            onTapped: {
                AppState.showTrash()
                drawer.close()
            }
        }

        Divider {}

        Text {
            objectName: "themeHeading"
            Layout.leftMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            text: "TEMA"
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 1.6
            color: Theme.colors.onSurfaceVariant
            opacity: 0.8
        }

        Repeater {
            id: themes
            model: [
                { name: "themeDark", symbol: "dark_mode", text: "Mörkt", choice: AppState.Dark },
                { name: "themeLight", symbol: "light_mode", text: "Ljust", choice: AppState.Light },
                { name: "themeSystem", symbol: "devices", text: "System", choice: AppState.System },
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

            AppButton {
                objectName: "loginButton"
                visible: !drawer.signedIn
                Layout.fillWidth: true
                variant: "filled"
                symbol: "cloud_sync"
                text: "Logga in för sync"
                onClicked: {
                    drawer.close()
                    drawer.loginRequested()
                }
            }

            Text {
                visible: drawer.signedIn
                Layout.leftMargin: 4
                text: "Inloggad som"
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.4
                color: Theme.colors.onSurfaceVariant
            }
            Text {
                objectName: "accountEmail"
                visible: drawer.signedIn
                Layout.fillWidth: true
                Layout.leftMargin: 4
                Layout.bottomMargin: 8
                text: drawer.auth ? drawer.auth.email : ""
                font: Theme.font("bodyMedium")
                color: Theme.colors.onSurface
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            AppButton {
                objectName: "logoutButton"
                visible: drawer.signedIn
                Layout.fillWidth: true
                variant: "tonal"
                symbol: "logout"
                text: "Logga ut"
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
