// SPDX-License-Identifier: Apache-2.0

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvala

// Sign-in with an e-mail address and a one-time code, in two phases on one
// screen. Success closes it; the rest follows from the sign-in state.
Item {
    id: screen

    // The flow, its rules and texts; a test may serve its requests itself.
    readonly property LoginController controller: login

    LoginController {
        id: login
        auth: AppState.auth
        onCodeMailed: codeField.forceActiveFocus()
        onSignedIn: screen._close()
        // The field shows what the flow keeps: digits only, or empty again.
        onCodeChanged: if (codeField.text !== code) codeField.text = code
    }

    // Without a backend project there is nobody to sign in to: the screen
    // asks for one first. It can be changed later from the same screen.
    readonly property AuthService _auth: AppState.auth
    readonly property bool needsServer: _auth !== null && !_auth.configured
    property bool _serverOpen: false
    readonly property bool _showServer: needsServer || _serverOpen
    property string _serverError: ""
    function _saveServer() {
        _serverError = _auth ? _auth.setProject(urlField.text, keyField.text) : ""
        if (_serverError.length === 0) {
            _serverOpen = false
            if (!needsServer)
                emailField.forceActiveFocus()
        }
    }
    function _openServer() {
        urlField.text = _auth ? _auth.projectUrl : ""
        keyField.text = _auth ? _auth.projectKey : ""
        _serverError = ""
        _serverOpen = true
        urlField.forceActiveFocus()
    }
    Component.onCompleted: if (needsServer) _openServer()
    StackView.onActivated: if (needsServer) urlField.forceActiveFocus()

    function _close() {
        login.close()
        if (screen.StackView.view)
            screen.StackView.view.pop()
    }

    // A button as wide as the column, its content in the middle.
    component WideButton: AppButton {
        Layout.fillWidth: true
        implicitWidth: implicitContentWidth + 36
        leftPadding: Math.max(18, Math.floor((width - implicitContentWidth) / 2))
        rightPadding: leftPadding
    }

    AuroraBackground {
        anchors.fill: parent

        Row {
            id: titleBar
            anchors { left: parent.left; top: parent.top; margins: 16 }
            spacing: 12
            BackButton {
                onClicked: screen._close()
            }
            Text {
                objectName: "loginTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Logga in")
                font: Theme.font("appBarTitle")
                color: Theme.colors.onSurface
            }
        }

        Flickable {
            id: scroller
            anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight + 48)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                width: Math.min(420, scroller.width - 48)
                x: (scroller.width - width) / 2
                y: Math.max(24, (scroller.contentHeight - implicitHeight) / 2)
                spacing: 16

                Rectangle {
                    objectName: "badge"
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 64
                    implicitHeight: 64
                    radius: 18
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.colors.primary }
                        GradientStop { position: 1; color: Theme.colors.tertiary }
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: "cloud_sync"
                        size: 34
                        color: "white"
                    }
                }

                GradientText {
                    objectName: "heading"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: column.width
                    text: qsTr("Synka mellan dina enheter")
                    font: Qt.font({ pixelSize: 26, weight: Font.ExtraBold })
                }

                BodyText {
                    objectName: "intro"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen._showServer
                          ? qsTr("Ange adressen till ert Supabase-projekt och dess publika nyckel (anon key). De sparas på den här datorn.")
                          : login.intro
                    color: Theme.colors.onSurfaceVariant
                }

                AppTextField {
                    id: urlField
                    objectName: "serverUrlField"
                    Layout.fillWidth: true
                    visible: screen._showServer
                    enabled: !(screen._auth && screen._auth.projectFixed)
                    label: qsTr("Serveradress")
                    placeholderText: "https://projekt.supabase.co"
                    symbol: "dns"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onAccepted: keyField.forceActiveFocus()
                }
                AppTextField {
                    id: keyField
                    objectName: "serverKeyField"
                    Layout.fillWidth: true
                    visible: screen._showServer
                    enabled: urlField.enabled
                    label: qsTr("Publik nyckel")
                    symbol: "vpn_key"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onAccepted: screen._saveServer()
                }
                WideButton {
                    objectName: "saveServerButton"
                    visible: screen._showServer
                    variant: "filled"
                    text: qsTr("Spara server")
                    enabled: urlField.enabled
                    onClicked: screen._saveServer()
                }
                AppButton {
                    objectName: "cancelServerButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: screen._serverOpen && !screen.needsServer
                    variant: "text"
                    text: qsTr("Avbryt")
                    onClicked: { screen._serverOpen = false; screen._serverError = "" }
                }

                AppTextField {
                    id: emailField
                    objectName: "emailField"
                    Layout.fillWidth: true
                    visible: !login.codeSent && !screen._showServer
                    label: qsTr("Email")
                    placeholderText: qsTr("du@exempel.se")
                    symbol: "alternate_email"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onTextChanged: login.email = text
                    onAccepted: login.sendCode()
                }
                WideButton {
                    objectName: "sendButton"
                    visible: !login.codeSent && !screen._showServer
                    variant: "filled"
                    text: qsTr("Skicka kod")
                    enabled: !login.busy
                    busy: login.busy
                    onClicked: login.sendCode()
                }

                AppTextField {
                    id: codeField
                    objectName: "codeField"
                    Layout.fillWidth: true
                    visible: login.codeSent
                    label: qsTr("Engångskod")
                    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                    horizontalAlignment: TextInput.AlignHCenter
                    font: Qt.font({ pixelSize: 24, weight: Font.Bold, letterSpacing: 6 })
                    labelFont: Theme.font("bodyLarge")
                    onTextChanged: login.code = text
                    onAccepted: login.verifyCode()
                }
                WideButton {
                    objectName: "verifyButton"
                    visible: login.codeSent
                    variant: "filled"
                    text: qsTr("Logga in")
                    enabled: !login.busy
                    busy: login.busy
                    onClicked: login.verifyCode()
                }
                AppButton {
                    objectName: "changeEmailButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: login.codeSent
                    variant: "text"
                    text: qsTr("Ändra email")
                    enabled: !login.busy
                    onClicked: login.changeEmail()
                }

                Rectangle {
                    objectName: "errorBox"
                    Layout.fillWidth: true
                    visible: errorText.text.length > 0
                    implicitHeight: errorRow.implicitHeight + 24
                    radius: 12
                    color: Qt.alpha(Theme.colors.errorContainer, 0.25)
                    border.width: 1
                    border.color: Theme.colors.error
                    RowLayout {
                        id: errorRow
                        anchors { fill: parent; margins: 12 }
                        spacing: 10
                        Symbol {
                            Layout.alignment: Qt.AlignTop
                            name: "error_outline"
                            size: 20
                            color: Theme.colors.error
                        }
                        BodyText {
                            id: errorText
                            objectName: "errorText"
                            Layout.fillWidth: true
                            text: screen._showServer ? screen._serverError : login.error
                            wrapMode: Text.WordWrap
                            color: Theme.colors.error
                        }
                    }
                }

                MutedText {
                    objectName: "footer"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: qsTr("Använd samma email på telefon och dator — då delas dina maps och templates live mellan dem.")
                }
                AppButton {
                    objectName: "serverButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: !screen._showServer && !login.codeSent && screen._auth !== null
                             && !screen._auth.projectFixed
                    variant: "text"
                    symbol: "dns"
                    //: Button that lets the user change which sync server (project URL and key) the program uses.
                    text: qsTr("Server…")
                    onClicked: screen._openServer()
                }
            }
        }
    }
}
