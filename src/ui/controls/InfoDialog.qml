// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Corvala

// A modal dialog that only tells: a title, content that scrolls when the
// window is too low for it, and one button that closes it, which has the
// focus as it opens. Enter, Escape and a click outside close it too.
T.Popup {
    id: dialog

    property string title: ""
    default property alias content: body.data
    property real maxWidth: 460

    PopupName { popup: dialog; name: dialog.title }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(maxWidth, (parent ? parent.width : maxWidth) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 48)
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 24
    topPadding: 22
    implicitHeight: titleText.implicitHeight + 16 + body.implicitHeight + 24 + closeButton.implicitHeight
                    + topPadding + bottomPadding

    contentItem: Item {
        Keys.onReturnPressed: event => { if (!event.isAutoRepeat) dialog.close() }
        Keys.onEnterPressed: event => { if (!event.isAutoRepeat) dialog.close() }
        // The keys scroll what does not fit, the button keeping the focus.
        Keys.onPressed: event => {
            const line = 40, page = Math.max(line, scroller.height - line)
            const bottom = Math.max(0, scroller.contentHeight - scroller.height)
            const to = event.key === Qt.Key_Down ? scroller.contentY + line
                     : event.key === Qt.Key_Up ? scroller.contentY - line
                     : event.key === Qt.Key_PageDown ? scroller.contentY + page
                     : event.key === Qt.Key_PageUp ? scroller.contentY - page
                     : event.key === Qt.Key_Home ? 0
                     : event.key === Qt.Key_End ? bottom : NaN
            if (isNaN(to))
                return
            scroller.contentY = Math.max(0, Math.min(bottom, to))
            event.accepted = true
        }

        Text {
            id: titleText
            objectName: "infoDialogTitle"
            width: parent.width
            text: dialog.title
            font: Theme.font("titleLarge")
            color: Theme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Flickable {
            id: scroller
            objectName: "infoDialogScroller"
            anchors { top: titleText.bottom; topMargin: 16; bottom: closeButton.top; bottomMargin: 24 }
            width: parent.width
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: contentHeight > height
            ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: body
                width: scroller.width
                spacing: 12
            }
        }
        AppButton {
            id: closeButton
            objectName: "infoDialogClose"
            anchors { right: parent.right; bottom: parent.bottom }
            variant: "filled"
            text: qsTr("Stäng")
            focus: true
            onClicked: dialog.close()
        }
    }

    background: Rectangle {
        radius: 24
        color: Theme.colors.surfaceContainerHigh
    }

    T.Overlay.modal: Rectangle {
        color: Qt.alpha(Theme.colors.scrim, Theme.dark ? 0.55 : 0.32)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
    }
}
