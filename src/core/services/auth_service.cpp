#include "auth_service.h"

#include "backend/supabase_client.h"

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

QCoro::Task<> AuthService::requestOtp(QString email) {
    co_await m_client.signInWithOtp(email.trimmed().toLower());
}

QCoro::Task<> AuthService::verifyOtp(QString email, QString code) {
    co_await m_client.verifyOtp(email.trimmed().toLower(), code.trimmed());
}

QCoro::Task<> AuthService::signOut() { co_await m_client.signOut(); }

void AuthService::signOutInBackground() {
    auto task = [](AuthService *self) -> QCoro::Task<> {
        try {
            co_await self->signOut();
        } catch (...) {
        }
    }(this);
}
