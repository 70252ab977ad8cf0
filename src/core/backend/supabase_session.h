// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

struct BackendUser {
    QString id;
    std::optional<QString> email;
};

// A signed-in session as the Auth server hands it out. The tokens are
// secrets: they go into request headers and the 0600 session file, nowhere
// else.
struct BackendSession {
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0; // seconds since 1970
    qint64 expiresIn = 0; // the token's lifetime when issued
    BackendUser user;
    QJsonObject raw; // the whole object, kept as received

    // nullopt unless the object has the tokens, the expiry and a user id.
    static std::optional<BackendSession> fromJson(const QJsonObject &o, qint64 nowSecs);
};

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed };
