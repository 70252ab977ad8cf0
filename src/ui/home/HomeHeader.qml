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
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        IconButton {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "menuButton"
            symbol: "menu"
            toolTip: "Meny"
            onClicked: header.menuRequested()
        }

        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            Rectangle {
                anchors.centerIn: parent
                width: 46; height: 46; radius: 23
                color: Theme.colors.primary
                opacity: 0.14
            }
            Image {
                anchors.fill: parent
                source: "qrc:/Corvala/assets/logo.png"
                sourceSize: Qt.size(68, 68)
                smooth: true
                mipmap: true
            }
        }

        GradientText {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "headerTitle"
            text: AppState.showingTrash ? "Papperskorg" : "Corvala"
            font: Qt.font({ pixelSize: 26, weight: Font.ExtraBold, letterSpacing: -0.3 })
        }
    }

    SyncIndicator {
        objectName: "syncIndicator"
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        onLoginRequested: header.loginRequested()
    }
}
