// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Corvala

// The account as a bottom sheet: who is signed in, a sentence on the sync
// state and the way out. It follows both while open.
BottomSheet {
    id: sheet
    accessibleName: qsTr("Konto")

    property AuthService auth: AppState.auth
    property SyncService sync: AppState.sync

    readonly property int status: sync ? sync.status : SyncService.Offline
    readonly property var unsent: sync && auth && auth.isLoggedIn ? sync.unsent : []
    // The maps where both devices changed one text: their copies to go through.
    property var conflicted: AppState.conflictedMaps
    readonly property string stateLine: {
        switch (status) {
        case SyncService.Connecting: return qsTr("Ansluter…")
        case SyncService.Syncing: return qsTr("Synkar…")
        case SyncService.Idle: return qsTr("Synk är på — alla enheter delar samma data")
        case SyncService.Error: return sync && sync.lastError ? sync.lastError : qsTr("Sync-fel")
        default: return qsTr("Offline")
        }
    }

    // As high as its content, within the window.
    readonly property real _fit: Math.min(0.95, (body.implicitHeight + topPadding + bottomPadding)
                                                / Math.max(1, _windowHeight))
    maxWidth: 560
    initialFraction: _fit
    minFraction: _fit
    maxFraction: _fit

    ColumnLayout {
        id: body
        width: sheet.availableWidth
        spacing: 20

        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Rectangle {
                implicitWidth: 42
                implicitHeight: 42
                radius: 12
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.colors.primary }
                    GradientStop { position: 1; color: Theme.colors.tertiary }
                }
                Symbol {
                    anchors.centerIn: parent
                    name: "person"
                    size: 24
                    color: "white"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "accountEmail"
                    Layout.fillWidth: true
                    text: sheet.auth && sheet.auth.email ? sheet.auth.email : qsTr("Inloggad")
                    font: Qt.font({ pixelSize: 16, weight: Font.Bold })
                    color: Theme.colors.onSurface
                    elide: Text.ElideRight
                }
                MutedText {
                    objectName: "stateLine"
                    Layout.fillWidth: true
                    text: sheet.stateLine
                    wrapMode: Text.WordWrap
                }
                MutedText {
                    objectName: "errorDetail"
                    Layout.fillWidth: true
                    visible: sheet.status === SyncService.Error && text !== ""
                    text: sheet.sync ? sheet.sync.errorDetail : ""
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
            }
        }

        // What was changed here and the server does not have yet.
        ColumnLayout {
            objectName: "unsentList"
            Layout.fillWidth: true
            visible: sheet.unsent.length > 0
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: qsTr("Inte skickat än")
                font: Qt.font({ pixelSize: 13, weight: Font.DemiBold })
                color: Theme.colors.onSurface
            }
            Repeater {
                model: sheet.unsent
                MutedText {
                    required property string modelData
                    Layout.fillWidth: true
                    text: "• " + modelData
                    elide: Text.ElideRight
                }
            }
        }

        // Where both devices changed the same text: the copies to go through.
        ColumnLayout {
            objectName: "conflictList"
            Layout.fillWidth: true
            visible: sheet.conflicted.length > 0
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: qsTr("Kartor med konfliktkopior")
                font: Qt.font({ pixelSize: 13, weight: Font.DemiBold })
                color: Theme.colors.onSurface
            }
            Repeater {
                model: sheet.conflicted
                MutedText {
                    required property string modelData
                    Layout.fillWidth: true
                    text: "• " + modelData
                    elide: Text.ElideRight
                }
            }
        }

        AppButton {
            objectName: "logoutButton"
            Layout.fillWidth: true
            implicitWidth: implicitContentWidth + 36
            leftPadding: Math.max(18, Math.floor((width - implicitContentWidth) / 2))
            rightPadding: leftPadding
            variant: "tonal"
            symbol: "logout"
            text: qsTr("Logga ut")
            onClicked: {
                const auth = sheet.auth
                sheet.close()
                auth.signOutInBackground()
            }
        }
    }
}
