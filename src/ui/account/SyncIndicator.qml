// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import Corvala

// The sync state as a pill in the home header, and the way to the account:
// tapped without a session it asks for the login screen, with one it opens
// the account sheet.
Item {
    id: indicator

    // The application's services, unless a test hands in others.
    property AuthService auth: AppState.auth
    property SyncService sync: AppState.sync

    readonly property int status: sync ? sync.status : SyncService.Offline
    readonly property bool working: status === SyncService.Connecting || status === SyncService.Syncing
    readonly property color tone: {
        switch (status) {
        case SyncService.Connecting: return Theme.colors.tertiary
        case SyncService.Syncing:
        case SyncService.Idle: return Theme.colors.primary
        case SyncService.Error: return Theme.colors.error
        default: return Qt.alpha(Theme.colors.onSurface, 0.6)
        }
    }
    readonly property string text: {
        switch (status) {
        case SyncService.Connecting: return qsTr("Ansluter…")
        case SyncService.Syncing: return qsTr("Synkar…")
        //: Sync status: everything is in sync with the server.
        case SyncService.Idle: return qsTr("Synkad")
        case SyncService.Error: return qsTr("Sync-fel")
        default: return auth && !auth.configured ? qsTr("Ställ in sync") : qsTr("Logga in för sync")
        }
    }
    readonly property string symbol: status === SyncService.Idle ? "cloud_done" : "cloud_off"

    // The pill's colour, moved over 180 ms on every change of state.
    property color _shown: tone
    Behavior on _shown { ColorAnimation { duration: 180 } }

    signal loginRequested()

    function _onTap() {
        if (!auth || !auth.isLoggedIn) {
            loginRequested()
            return
        }
        if (indicator.visible)
            sheet.open()
    }

    implicitWidth: pill.implicitWidth
    implicitHeight: pill.implicitHeight

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: true
    Accessible.onPressAction: _onTap()
    Keys.onPressed: event => {
        if (!event.isAutoRepeat && event.modifiers === Qt.NoModifier
                && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)) {
            event.accepted = true
            _onTap()
        }
    }

    Rectangle {
        id: pill
        objectName: "pill"
        anchors.fill: parent
        implicitWidth: row.implicitWidth + 24
        implicitHeight: 34
        radius: 20
        color: Qt.alpha(indicator._shown, 0.12)
        border.width: 1
        border.color: Qt.alpha(indicator._shown, 0.4)

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Item {
                width: 18
                height: 18
                anchors.verticalCenter: parent.verticalCenter
                Symbol {
                    objectName: "symbol"
                    anchors.centerIn: parent
                    visible: !indicator.working
                    name: indicator.symbol
                    size: 18
                    color: indicator._shown
                }
                Spinner {
                    objectName: "spinner"
                    anchors.centerIn: parent
                    visible: indicator.working
                    size: 14
                    color: indicator._shown
                }
            }
            Text {
                objectName: "label"
                anchors.verticalCenter: parent.verticalCenter
                text: indicator.text
                font: Qt.font({ pixelSize: 13, weight: Font.DemiBold })
                color: indicator._shown
            }
        }

        StateLayer {
            anchors.fill: parent
            radius: pill.radius
            color: indicator._shown
            hovered: tap.hovered
            pressed: tap.pressed
        }
        FocusRing {
            target: pill
            targetRadius: pill.radius
            shown: indicator.activeFocus
            border.color: Theme.colors.primary
        }
        MouseArea {
            id: tap
            objectName: "tapArea"
            property bool hovered: containsMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: indicator._onTap()
        }
    }

    AccountSheet {
        id: sheet
        objectName: "accountSheet"
        auth: indicator.auth
        sync: indicator.sync
    }
}
