// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "services/auth_service.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The sign-in flow of the login screen: its two phases, the checks of what
// was typed, the texts it shows, and what each request's outcome does.
//
// Requests may overlap (Enter pressed twice), so every outcome is handled as
// it arrives: once the screen has closed (or signed in) every outcome is
// dropped; a verification that succeeds signs in; a mailed code or a failure
// counts only while the phase it was asked in is still shown (not after
// another request mailed a code, nor after "Ändra email"). `busy` holds while
// any request is in flight, and from the sign-in on.
class LoginController : public QObject {
    Q_OBJECT
    Q_PROPERTY(AuthService *auth READ auth WRITE setAuth NOTIFY authChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY codeSentChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString intro READ intro NOTIFY introChanged)

public:
    using RequestOtp = std::function<QCoro::Task<>(const QString &email)>;
    using VerifyOtp = std::function<QCoro::Task<>(const QString &email, const QString &code)>;

    static constexpr int kMinCodeLength = 4;
    static constexpr int kMaxCodeLength = 10;

    explicit LoginController(QObject *parent = nullptr);

    AuthService *auth() const { return m_auth; }
    // The requests go to this service's requestOtp and verifyOtp.
    void setAuth(AuthService *auth);
    // The requests go to these instead; a failure is an exception whose text
    // is shown.
    void setSteps(RequestOtp requestOtp, VerifyOtp verifyOtp);

    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString code() const { return m_code; }
    // Keeps only the digits, the first ten of them. Notifies whenever the
    // text given differs from what is kept, so that the field shows the kept.
    void setCode(const QString &text);
    bool codeSent() const { return m_codeSent; }
    bool busy() const { return m_inFlight > 0 || m_signedIn; }
    QString error() const { return m_error; }
    QString intro() const;

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void verifyCode();
    // Back to the e-mail phase; the address stays as typed.
    Q_INVOKABLE void changeEmail();
    // The screen is gone or going: later outcomes are dropped.
    Q_INVOKABLE void close();

signals:
    void authChanged();
    void emailChanged();
    void codeChanged();
    void codeSentChanged();
    void busyChanged();
    void errorChanged();
    void introChanged();
    // A code is on its way; the code phase is shown.
    void codeMailed();
    // Verified; the screen should close.
    void signedIn();

private:
    using Finish = void (LoginController::*)(int phaseVisit, const std::optional<QString> &failure);

    void start(QCoro::Task<> step, Finish finish);
    void sendFinished(int phaseVisit, const std::optional<QString> &failure);
    void verifyFinished(int phaseVisit, const std::optional<QString> &failure);
    void setError(const QString &text);
    void setCodeSent(bool sent);
    void setInFlight(int count);

    AuthService *m_auth = nullptr;
    RequestOtp m_requestOtp;
    VerifyOtp m_verifyOtp;
    QString m_email;
    QString m_code;
    QString m_error;
    bool m_codeSent = false;
    bool m_closed = false;
    bool m_signedIn = false;
    int m_inFlight = 0;
    // Counts the phases shown so far; a request remembers the one it was
    // made in.
    int m_phaseVisit = 0;
};
