// SPDX-License-Identifier: Apache-2.0

#include "login_controller.h"

#include "util/failure.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QPointer>

namespace {

// How a step ended: none on success, else the failure's text. Logged without
// the address or the code: only what went wrong.
QCoro::Task<std::optional<QString>> outcomeOf(QCoro::Task<> step) {
    QString failure;
    try {
        co_await std::move(step);
    } catch (...) {
        failure = describeFailure(std::current_exception());
    }
    if (failure.isNull())
        co_return std::nullopt;
    qCDebug(lcSync) << "a sign-in step failed:" << failure;
    co_return failure;
}

} // namespace

LoginController::LoginController(QObject *parent) : QObject(parent) {}

void LoginController::setAuth(AuthService *auth) {
    if (auth == m_auth)
        return;
    m_auth = auth;
    if (auth)
        // Not coroutines themselves: a lambda coroutine's captures die with
        // the lambda, and the request may outlive this controller.
        setSteps([auth](const QString &email) { return auth->requestOtp(email); },
                 [auth](const QString &email, const QString &code) { return auth->verifyOtp(email, code); });
    else
        setSteps({}, {});
    emit authChanged();
}

void LoginController::setSteps(RequestOtp requestOtp, VerifyOtp verifyOtp) {
    m_requestOtp = std::move(requestOtp);
    m_verifyOtp = std::move(verifyOtp);
}

void LoginController::setEmail(const QString &text) {
    if (text == m_email)
        return;
    m_email = text;
    emit emailChanged();
    if (m_codeSent)
        emit introChanged();
}

void LoginController::setCode(const QString &text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9' && digits.size() < kMaxCodeLength)
            digits.append(c);
    if (digits == m_code && digits == text)
        return;
    m_code = digits;
    emit codeChanged();
}

QString LoginController::intro() const {
    return m_codeSent ? tr("Vi mejlade en kod till %1. Skriv in den här.").arg(m_email.trimmed())
                      : tr("Skriv din email — vi mejlar en engångskod till den adressen. Skriv sedan in koden här.");
}

void LoginController::sendCode() {
    if (m_closed)
        return;
    const QString email = m_email.trimmed();
    if (email.isEmpty() || !email.contains(u'@')) {
        setError(tr("Skriv en giltig email-adress"));
        return;
    }
    if (!m_requestOtp)
        return;
    setError({});
    start(m_requestOtp(email), &LoginController::sendFinished);
}

void LoginController::verifyCode() {
    if (m_closed)
        return;
    if (m_code.size() < kMinCodeLength) {
        setError(tr("Skriv hela koden från mailet"));
        return;
    }
    if (!m_verifyOtp)
        return;
    setError({});
    start(m_verifyOtp(m_email.trimmed(), m_code), &LoginController::verifyFinished);
}

void LoginController::changeEmail() {
    setCodeSent(false);
    setCode({});
    setError({});
}

void LoginController::close() { m_closed = true; }

void LoginController::start(QCoro::Task<> step, Finish finish) {
    setInFlight(m_inFlight + 1);
    // Runs on after this call returns, and after this controller is gone if
    // the screen closes first: the request itself is never cut short.
    auto run = [](QPointer<LoginController> self, QCoro::Task<> step, int phaseVisit, Finish finish) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await outcomeOf(std::move(step));
        // Still counted while its outcome is handled, so that a sign-in
        // never shows the screen idle for a moment.
        if (self)
            (self->*finish)(phaseVisit, failure);
        if (self)
            self->setInFlight(self->m_inFlight - 1);
    };
    startDetached(run(this, std::move(step), m_phaseVisit, finish));
}

void LoginController::sendFinished(int phaseVisit, const std::optional<QString> &failure) {
    if (m_closed || phaseVisit != m_phaseVisit)
        return;
    if (failure) {
        setError(tr("Kunde inte skicka kod: %1").arg(*failure));
        return;
    }
    setError({});
    setCodeSent(true);
    emit codeMailed();
}

void LoginController::verifyFinished(int phaseVisit, const std::optional<QString> &failure) {
    if (m_closed)
        return;
    if (failure) {
        if (phaseVisit == m_phaseVisit)
            setError(tr("Felaktig eller utgången kod"));
        return;
    }
    // Even if the screen went back to the e-mail phase meanwhile: the session
    // exists. Busy from now on, as the screen is on its way out.
    m_signedIn = true;
    m_closed = true;
    setError({});
    emit signedIn();
}

void LoginController::setError(const QString &text) {
    if (text == m_error)
        return;
    m_error = text;
    emit errorChanged();
}

void LoginController::setCodeSent(bool sent) {
    if (sent == m_codeSent)
        return;
    m_codeSent = sent;
    ++m_phaseVisit;
    emit codeSentChanged();
    emit introChanged();
}

void LoginController::setInFlight(int count) {
    const bool wasBusy = busy();
    m_inFlight = count;
    if (busy() != wasBusy)
        emit busyChanged();
}
