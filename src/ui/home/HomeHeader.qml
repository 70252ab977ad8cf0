// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The gallery's header: menu, logo, the title in the brand gradient, and at
// the right end the search button and the sync state.
Item {
    id: header

    signal menuRequested()
    signal searchRequested()
    // The sync indicator was tapped while nobody is signed in.
    signal loginRequested()

    implicitHeight: 76

    // The first stop of the gallery's Tab walk.
    readonly property Item firstStop: menuButton
    function focusFirst() { menuButton.forceActiveFocus(Qt.TabFocusReason) }

    Row {
        id: leading
        anchors { left: parent.left; right: searchButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 12

        IconButton {
            id: menuButton
            anchors.verticalCenter: parent.verticalCenter
            objectName: "menuButton"
            symbol: "menu"
            toolTip: qsTr("Meny")
            onClicked: header.menuRequested()
        }

        Item {
            id: logo
            objectName: "logo"
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            // Gives way to the title where the window is too narrow for both.
            visible: leading.width - menuButton.width - width - 2 * leading.spacing >= title.implicitWidth
            SoftGlow {
                objectName: "logoGlow"
                anchors.fill: parent
                radius: 9
                blur: 16
                color: { Theme.dark; return Qt.alpha(Theme.targetColor("primary"), Theme.dark ? 0.35 : 0.28) }
            }
            Image {
                anchors.fill: parent
                source: "qrc:/Corvala/assets/logo.png"
                sourceSize: Qt.size(68, 68)
                smooth: true
                mipmap: true
            }
        }

        // Ends in an ellipsis rather than running under the search button.
        GradientText {
            id: title
            anchors.verticalCenter: parent.verticalCenter
            objectName: "headerTitle"
            width: Math.max(0, Math.min(implicitWidth, leading.width - menuButton.width - leading.spacing
                                                       - (logo.visible ? logo.width + leading.spacing : 0)))
            elide: Text.ElideRight
            text: AppState.showingTrash ? qsTr("Papperskorg") : "Corvala"
            font: Qt.font({ pixelSize: 26, weight: Font.ExtraBold, letterSpacing: -0.3 })
        }
    }

    IconButton {
        id: searchButton
        objectName: "searchButton"
        anchors { right: sync.left; rightMargin: 4; verticalCenter: parent.verticalCenter }
        symbol: "search"
        toolTip: qsTr("Sök (Ctrl+F)")
        Accessible.name: qsTr("Sök bland kartor")
        onClicked: header.searchRequested()
    }

    SyncIndicator {
        id: sync
        objectName: "syncIndicator"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        onLoginRequested: header.loginRequested()
    }
}
