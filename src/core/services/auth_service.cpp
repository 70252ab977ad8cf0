#include "auth_service.h"

#include "util/corvala_error.h"

AuthService::AuthService(QObject *parent) : QObject(parent) {}

std::optional<AuthSession> AuthService::session() const { return std::nullopt; }

std::optional<AuthUser> AuthService::user() const {
    const auto s = session();
    return s ? std::optional(s->user) : std::nullopt;
}

std::optional<QString> AuthService::email() const {
    const auto u = user();
    return u ? u->email : std::nullopt;
}

QCoro::Task<> AuthService::requestOtp(QString) {
    throw CorvalaError(QStringLiteral("Synkronisering är inte konfigurerad i den här versionen av Corvala."));
    co_return;
}

QCoro::Task<> AuthService::verifyOtp(QString, QString) {
    throw CorvalaError(QStringLiteral("Synkronisering är inte konfigurerad i den här versionen av Corvala."));
    co_return;
}

QCoro::Task<> AuthService::signOut() { co_return; }

void AuthService::signOutInBackground() {
    auto task = [](AuthService *self) -> QCoro::Task<> {
        try {
            co_await self->signOut();
        } catch (...) {
        }
    }(this);
}
