import QtQuick
import QtQuick.Controls
import Corvala

// Stands in for the map editor: shows the map's title and goes back.
Item {
    id: editor

    property var map

    AuroraBackground {
        anchors.fill: parent

        Row {
            anchors { left: parent.left; top: parent.top; margins: 16 }
            spacing: 12
            IconButton {
                objectName: "backButton"
                symbol: "arrow_back"
                toolTip: "Tillbaka"
                onClicked: editor.StackView.view.pop()
            }
            Text {
                objectName: "editorTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: HomeLogic.titleOf(editor.map)
                font: Theme.font("titleLarge")
                color: Theme.colors.onSurface
            }
        }
    }
}
