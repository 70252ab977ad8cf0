// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// HS256 tokens, as Supabase Auth issues them with a project's JWT secret.
namespace jwt {

QByteArray sign(const QJsonObject &claims, const QByteArray &secret);

enum class Failure { None, Malformed, BadSignature, Expired, MissingClaims };

// The claims of a token whose signature is right and whose exp lies ahead;
// otherwise std::nullopt and why.
std::optional<QJsonObject> verify(const QByteArray &token, const QByteArray &secret, Failure *why = nullptr);

} // namespace jwt
