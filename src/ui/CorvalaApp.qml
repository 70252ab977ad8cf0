import QtQuick
import QtQuick.Controls
import Corvala

// The root view: one window, one navigation stack, the state for every screen.
ApplicationWindow {
    id: window

    width: 1280
    height: 800
    minimumWidth: 420
    minimumHeight: 360
    visible: true
    title: "Corvala"
    color: "#0B0B12"

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: HomeScreen {}
    }
}
