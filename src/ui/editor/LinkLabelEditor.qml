// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Corvala

// The field in which a link's label is typed, at the middle of its curve:
// Enter or leaving it keeps the text, Escape gives the old one back.
TextField {
    id: field

    required property EditorController editor
    // The link being labelled, -1 when none.
    property int link: -1

    objectName: "linkLabelEditor"
    visible: link >= 0
    enabled: visible
    width: Math.max(120, Math.min(implicitWidth, 260))
    x: MapCanvas.centre + _at.x - width / 2
    y: MapCanvas.centre + _at.y - height / 2
    property point _at: Qt.point(0, 0)
    font.pixelSize: 12
    color: Theme.colors.onSurface
    //: Placeholder of the field for the text written on a link between two nodes.
    placeholderText: qsTr("Etikett")
    placeholderTextColor: Qt.alpha(Theme.colors.onSurface, 0.45)
    selectByMouse: true
    background: Rectangle {
        radius: 8
        color: Theme.colors.surface
        border.width: 1.5
        border.color: Theme.colors.primary
    }
    Accessible.name: qsTr("Länkens etikett")

    function open(row) {
        link = row
        _at = editor.linkMiddle(row)
        text = editor.linkLabel
        forceActiveFocus()
        selectAll()
    }
    function _close(keep) {
        if (link < 0)
            return
        const row = link
        link = -1
        if (keep && editor.selectedLink === row)
            editor.setLinkLabel(text)
    }
    Keys.onReturnPressed: _close(true)
    Keys.onEnterPressed: _close(true)
    Keys.onEscapePressed: _close(false)
    onActiveFocusChanged: if (!activeFocus) _close(true)
    Connections {
        target: field.editor
        // Another link or a node chosen: the text typed so far is kept first.
        function onSelectionChanged() {
            if (field.link >= 0 && field.editor.selectedLink !== field.link)
                field.link = -1
        }
    }
}
