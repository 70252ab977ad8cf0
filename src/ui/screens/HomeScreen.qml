import QtQuick
import QtQuick.Controls
import Corvala

// The gallery: for now the titles of the maps in the current view.
AuroraBackground {
    id: screen

    MapListModel {
        id: maps
        state: AppState
    }

    Label {
        id: heading
        anchors { left: parent.left; top: parent.top; margins: 24 }
        text: "Corvala"
        color: Theme.colors.onSurface
        font.pixelSize: 22
        font.weight: Font.Bold
    }

    ListView {
        id: list
        objectName: "mapList"
        anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom
                  margins: 24 }
        clip: true
        spacing: 4
        model: maps
        delegate: Label {
            required property string title
            width: ListView.view.width
            text: title
            color: Theme.colors.onSurface
            font.pixelSize: 15
            elide: Text.ElideRight
        }
    }

    Label {
        objectName: "emptyHint"
        anchors.centerIn: parent
        visible: maps.count === 0
        text: "Skapa din första map"
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: 18
    }
}
