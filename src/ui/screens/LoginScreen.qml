import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Corvala

// Sign-in with an e-mail address and a one-time code, in two phases on one
// screen. Success closes it; the rest follows from the sign-in state.
Item {
    id: screen

    // requestOtpAsync, verifyOtpAsync and their outcome signals. The
    // application's, unless a test hands in another.
    property QtObject auth: AppState.auth

    property bool _codeSent: false
    property bool _busy: false
    property string _error: ""
    // The ticket of the request whose outcome this screen waits for.
    property int _requestTicket: -1
    property int _verifyTicket: -1

    function _close() {
        if (screen.StackView.view)
            screen.StackView.view.pop()
    }

    function _sendCode() {
        const email = emailField.text.trim()
        if (email.length === 0 || email.indexOf("@") < 0) {
            _error = "Skriv en giltig email-adress"
            return
        }
        _busy = true
        _error = ""
        _requestTicket = auth.requestOtpAsync(email)
    }

    function _verifyCode() {
        const email = emailField.text.trim()
        const code = codeField.text.trim()
        if (code.length < 4) {
            _error = "Skriv hela koden från mailet"
            return
        }
        _busy = true
        _error = ""
        _verifyTicket = auth.verifyOtpAsync(email, code)
    }

    function _changeEmail() {
        _codeSent = false
        codeField.text = ""
        _error = ""
    }

    // A destroyed screen is disconnected: outcomes after closing are dropped.
    Connections {
        target: screen.auth
        function onRequestOtpDone(ticket, ok, error) {
            if (ticket !== screen._requestTicket)
                return
            screen._requestTicket = -1
            screen._busy = false
            if (ok) {
                screen._codeSent = true
                codeField.forceActiveFocus()
            } else {
                screen._error = "Kunde inte skicka kod: " + error
            }
        }
        function onVerifyOtpDone(ticket, ok, error) {
            if (ticket !== screen._verifyTicket)
                return
            screen._verifyTicket = -1
            if (ok) {
                screen._close()
            } else {
                screen._busy = false
                screen._error = "Felaktig eller utgången kod"
            }
        }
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
            IconButton {
                objectName: "backButton"
                symbol: "arrow_back"
                toolTip: "Tillbaka"
                onClicked: screen._close()
            }
            Text {
                objectName: "loginTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: "Logga in"
                font: Theme.font("titleLarge")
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
                    text: "Synka mellan dina enheter"
                    font: Qt.font({ pixelSize: 26, weight: Font.ExtraBold })
                }

                Text {
                    objectName: "intro"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screen._codeSent ? "Vi skickade en kod till " + emailField.text.trim()
                                           : "Skriv din email — vi skickar en engångskod du klistrar in på din andra enhet."
                    font: Theme.font("bodyMedium")
                    color: Theme.colors.onSurfaceVariant
                }

                AppTextField {
                    id: emailField
                    objectName: "emailField"
                    Layout.fillWidth: true
                    visible: !screen._codeSent
                    label: "Email"
                    placeholderText: "du@exempel.se"
                    symbol: "alternate_email"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    focus: true
                    onAccepted: screen._sendCode()
                }
                WideButton {
                    objectName: "sendButton"
                    visible: !screen._codeSent
                    variant: "filled"
                    text: "Skicka kod"
                    enabled: !screen._busy
                    busy: screen._busy
                    onClicked: screen._sendCode()
                }

                AppTextField {
                    id: codeField
                    objectName: "codeField"
                    Layout.fillWidth: true
                    visible: screen._codeSent
                    label: "Engångskod"
                    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                    horizontalAlignment: TextInput.AlignHCenter
                    font: Qt.font({ pixelSize: 24, weight: Font.Bold, letterSpacing: 6 })
                    labelFont: Theme.font("bodyLarge")
                    onAccepted: screen._verifyCode()
                    // Typed or pasted, only digits stay, the first ten of them.
                    onTextEdited: {
                        const digits = text.replace(/[^0-9]/g, "").slice(0, 10)
                        if (digits !== text)
                            text = digits
                    }
                }
                WideButton {
                    objectName: "verifyButton"
                    visible: screen._codeSent
                    variant: "filled"
                    text: "Logga in"
                    enabled: !screen._busy
                    busy: screen._busy
                    onClicked: screen._verifyCode()
                }
                AppButton {
                    objectName: "changeEmailButton"
                    Layout.alignment: Qt.AlignHCenter
                    visible: screen._codeSent
                    variant: "text"
                    text: "Ändra email"
                    enabled: !screen._busy
                    onClicked: screen._changeEmail()
                }

                Rectangle {
                    objectName: "errorBox"
                    Layout.fillWidth: true
                    visible: screen._error.length > 0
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
                        Text {
                            objectName: "errorText"
                            Layout.fillWidth: true
                            text: screen._error
                            wrapMode: Text.WordWrap
                            font: Theme.font("bodyMedium")
                            color: Theme.colors.error
                        }
                    }
                }

                Text {
                    objectName: "footer"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Använd samma email på telefon och dator — då delas dina maps och templates live mellan dem."
                    font: Theme.font("bodySmall")
                    color: Theme.colors.onSurfaceVariant
                    opacity: 0.8
                }
            }
        }
    }
}
