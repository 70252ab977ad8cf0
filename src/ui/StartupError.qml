import QtQuick
import QtQuick.Controls

// Shown instead of the application when its data cannot be reached.
ApplicationWindow {
    id: window

    required property string message

    width: 560
    height: 240
    visible: true
    title: "Corvala"
    color: "#0B0B12"

    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16

        Label {
            width: parent.width
            text: "Corvala kunde inte starta"
            color: "#E3E2E9"
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            width: parent.width
            text: window.message
            color: "#C5C6D0"
            wrapMode: Text.Wrap
        }
        Button {
            text: "Avsluta"
            onClicked: Qt.quit()
        }
    }
}
