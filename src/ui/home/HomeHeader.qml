// SPDX-License-Identifier: Apache-2.0

import QtQuick
import Corvala

// The gallery's header: menu, logo, the title in the brand gradient, and the
// sync state at the right end.
Item {
    id: header

    signal menuRequested()
    // The sync indicator was tapped while nobody is signed in.
    signal loginRequested()

    implicitHeight: 76

    Row {
        id: leading
        anchors { left: parent.left; right: sync.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 12

        IconButton {
            id: menuButton
            anchors.verticalCenter: parent.verticalCenter
            objectName: "menuButton"
            symbol: "menu"
            toolTip: "Meny"
            onClicked: header.menuRequested()
        }

        Item {
            id: logo
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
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

        // Ends in an ellipsis rather than running under the sync indicator.
        GradientText {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "headerTitle"
            width: Math.max(0, Math.min(implicitWidth,
                                        leading.width - menuButton.width - logo.width - 2 * leading.spacing))
            elide: Text.ElideRight
            text: AppState.showingTrash ? "Papperskorg" : "Corvala"
            font: Qt.font({ pixelSize: 26, weight: Font.ExtraBold, letterSpacing: -0.3 })
        }
    }

    SyncIndicator {
        id: sync
        objectName: "syncIndicator"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        onLoginRequested: header.loginRequested()
    }
}
