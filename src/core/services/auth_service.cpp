// SPDX-License-Identifier: Apache-2.0

#include "auth_service.h"

#include "backend/supabase_client.h"
#include "util/corvala_error.h"
#include "util/start_detached.h"

#include <QPointer>

AuthService::AuthService(SupabaseClient &client, QObject *parent) : QObject(parent), m_client(client) {
    m_client.onAuthStateChange(this, [this](AuthEvent) { emit changed(); });
}

std::optional<AuthSession> AuthService::session() const {
    const auto s = m_client.session();
    if (!s)
        return std::nullopt;
    return AuthSession{AuthUser{s->user.id, s->user.email}};
}

std::optional<AuthUser> AuthService::user() const {
    const auto s = session();
    return s ? std::optional(s->user) : std::nullopt;
}

std::optional<QString> AuthService::email() const {
    const auto u = user();
    return u ? u->email : std::nullopt;
}

QCoro::Task<> AuthService::requestOtp(QString email) { co_await m_client.signInWithOtp(email.trimmed().toLower()); }

QCoro::Task<> AuthService::verifyOtp(QString email, QString code) {
    co_await m_client.verifyOtp(email.trimmed().toLower(), code.trimmed());
}

QCoro::Task<> AuthService::signOut() { co_await m_client.signOut(); }

void AuthService::signOutInBackground() {
    auto run = [](AuthService *self) -> QCoro::Task<> {
        try {
            co_await self->signOut();
        } catch (...) {
        }
    };
    startDetached(run(this));
}

namespace {

// Runs one sign-in step and reports how it ended, unless the service is gone.
QCoro::Task<> report(QPointer<AuthService> self, QCoro::Task<> step, int ticket,
                     void (AuthService::*done)(int, bool, const QString &)) {
    QString error;
    bool ok = true;
    try {
        co_await step;
    } catch (const CorvalaError &e) {
        ok = false;
        error = e.message();
    } catch (const std::exception &e) {
        ok = false;
        error = QString::fromUtf8(e.what());
    }
    // Queued: a step that fails at once must not report before the caller
    // has its ticket.
    if (self)
        QMetaObject::invokeMethod(
            self, [self, done, ticket, ok, error] { emit(self->*done)(ticket, ok, error); }, Qt::QueuedConnection);
}

} // namespace

int AuthService::requestOtpAsync(const QString &email) {
    const int ticket = ++m_lastTicket;
    auto step = requestOtp(email);
    startDetached(report(this, std::move(step), ticket, &AuthService::requestOtpDone));
    return ticket;
}

int AuthService::verifyOtpAsync(const QString &email, const QString &code) {
    const int ticket = ++m_lastTicket;
    auto step = verifyOtp(email, code);
    startDetached(report(this, std::move(step), ticket, &AuthService::verifyOtpDone));
    return ticket;
}
