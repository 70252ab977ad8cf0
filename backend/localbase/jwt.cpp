// SPDX-License-Identifier: Apache-2.0

#include "jwt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace jwt {

// Makes and checks HS256 tokens of three base64url parts without padding: header, claims and an
// HMAC-SHA256 over the first two as encoded. sign accepts whatever claims it is given, but verify
// insists on a numeric exp and a string role, so callers must put both in.
static constexpr auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray sign(const QJsonObject &claims, const QByteArray &secret) {
    const QByteArray header = QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})").toBase64(b64);
    const QByteArray body = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(b64);
    const QByteArray input = header + '.' + body;
    const QByteArray mac = QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256);
    return input + '.' + mac.toBase64(b64);
}

// Compares without stopping at the first difference.
static bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    // Each differing bit stays set: 0x41 against 0x43 leaves 0x02, and later equal bytes cannot
    // clear it.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::optional<QJsonObject> verify(const QByteArray &token, const QByteArray &secret, Failure *why) {
    auto fail = [why](Failure f) -> std::optional<QJsonObject> {
        if (why)
            *why = f;
        return std::nullopt;
    };
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return fail(Failure::Malformed);
    const auto header = QJsonDocument::fromJson(QByteArray::fromBase64(parts[0], b64));
    // Another alg is refused before any MAC is computed, so the token cannot choose how it is
    // checked.
    if (!header.isObject() || header.object().value(QLatin1String("alg")).toString() != QLatin1String("HS256"))
        return fail(Failure::Malformed);
    // The MAC covers the text as received, and the claims are not parsed until it matches.
    const QByteArray mac =
        QMessageAuthenticationCode::hash(parts[0] + '.' + parts[1], secret, QCryptographicHash::Sha256);
    if (!sameBytes(mac, QByteArray::fromBase64(parts[2], b64)))
        return fail(Failure::BadSignature);
    const auto body = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], b64));
    if (!body.isObject())
        return fail(Failure::Malformed);
    const QJsonObject claims = body.object();
    if (!claims.value(QLatin1String("exp")).isDouble() || !claims.value(QLatin1String("role")).isString())
        return fail(Failure::MissingClaims);
    // The moment of expiry already counts as expired: exp 1000 passes at 999 and fails at 1000.
    if (claims.value(QLatin1String("exp")).toDouble() <= double(QDateTime::currentSecsSinceEpoch()))
        return fail(Failure::Expired);
    if (why)
        *why = Failure::None;
    return claims;
}

} // namespace jwt
