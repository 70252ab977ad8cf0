// SPDX-License-Identifier: Apache-2.0

#include "auth_service.h"

#include "backend/supabase_client.h"
#include "util/failure.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QPointer>

// Puts sign-in, sign-out and the choice of server in front of the Supabase client, which holds the
// session; session, user and email are read from it on each call. The client's auth events are
// passed on as one change signal. Sign-in steps exist as coroutines and as ticketed calls, which
// run the same coroutine detached and report the outcome by signal. A chosen server goes to the
// client first and then to the keeper, if one is set.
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

// The address is trimmed and lowercased here and in verifyOtp alike, so both steps name the same
// account however it was typed.
QCoro::Task<> AuthService::requestOtp(QString email) { co_await m_client.signInWithOtp(email.trimmed().toLower()); }

QCoro::Task<> AuthService::verifyOtp(QString email, QString code) {
    co_await m_client.verifyOtp(email.trimmed().toLower(), code.trimmed());
}

QCoro::Task<> AuthService::signOut() { co_await m_client.signOut(); }

bool AuthService::configured() const { return m_client.isConfigured(); }
QString AuthService::projectUrl() const { return m_client.projectUrl(); }
QString AuthService::projectKey() const { return m_client.projectKey(); }

void AuthService::setProjectKeeper(KeepProject keep, bool fixed) {
    m_keepProject = std::move(keep);
    m_projectFixed = fixed;
    emit projectChanged();
}

QString AuthService::setProject(const QString &url, const QString &key) {
    if (m_projectFixed)
        return tr("Servern är vald med miljövariablerna CORVALA_SUPABASE_URL och CORVALA_SUPABASE_KEY.");
    // Two blank fields skip the check and are passed on to the client; one blank field alone does
    // not count as forgetting.
    const bool forget = url.trimmed().isEmpty() && key.trimmed().isEmpty();
    if (!forget && !SupabaseClient::isUsableProject(url, key))
        return tr("Ange serverns adress (som börjar med https://) och projektets publika nyckel.");
    // The keeper and the signal come only after the client has accepted the change, so a refused
    // one is neither stored nor announced.
    if (!m_client.setProject(url, key))
        return tr("Logga ut innan du byter server.");
    // Stores what the client now reports, not the text as typed.
    if (m_keepProject)
        m_keepProject(m_client.projectUrl(), m_client.projectKey());
    emit projectChanged();
    return {};
}

void AuthService::signOutInBackground() {
    // The service is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with the lambda when this function returns.
    auto run = [](AuthService *self) -> QCoro::Task<> {
        try {
            co_await self->signOut();
        } catch (...) {
            // Not reported to the user: the session here is gone either way.
            qCDebug(lcSync) << "signing out on the server failed:" << describeFailure(std::current_exception());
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
        // Any exception ends here and becomes a text, so a detached step still reports its
        // failure. The QPointer is tested only after this wait, during which the service may have
        // been destroyed.
        co_await step;
    } catch (...) {
        ok = false;
        error = describeFailure(std::current_exception());
        qCDebug(lcSync) << "a sign-in step failed:" << error;
    }
    // Queued: a step that fails at once must not report before the caller
    // has its ticket.
    if (self)
        QMetaObject::invokeMethod(
            self, [self, done, ticket, ok, error] { emit(self->*done)(ticket, ok, error); }, Qt::QueuedConnection);
}

} // namespace

int AuthService::requestOtpAsync(const QString &email) {
    // Each call takes a new number, by which the receiver of the done signal tells its own answer
    // from that of an earlier call.
    const int ticket = ++m_lastTicket;
    // The coroutine takes its strings by value, so they outlive the caller's references while it
    // is suspended.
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
