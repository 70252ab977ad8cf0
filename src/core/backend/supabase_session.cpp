// SPDX-License-Identifier: Apache-2.0

#include "supabase_session.h"

// Parses an Auth server answer, settles on one absolute expiry and writes that into raw too, so
// that raw parsed again later gives the same end.
std::optional<BackendSession> BackendSession::fromJson(const QJsonObject &o, qint64 nowSecs) {
    BackendSession s;
    s.accessToken = o.value(QLatin1String("access_token")).toString();
    s.refreshToken = o.value(QLatin1String("refresh_token")).toString();
    s.expiresIn = qint64(o.value(QLatin1String("expires_in")).toDouble());
    const QJsonValue at = o.value(QLatin1String("expires_at"));
    // A numeric expires_at wins. Without one, nowSecs 1000 and expires_in 3600 give 4600; with
    // neither it is 0, which the check below refuses.
    s.expiresAt = at.isDouble() ? qint64(at.toDouble()) : (s.expiresIn > 0 ? nowSecs + s.expiresIn : 0);
    const QJsonObject user = o.value(QLatin1String("user")).toObject();
    s.user.id = user.value(QLatin1String("id")).toString();
    if (const QJsonValue e = user.value(QLatin1String("email")); e.isString() && !e.toString().isEmpty())
        s.user.email = e.toString();
    if (s.accessToken.isEmpty() || s.refreshToken.isEmpty() || s.expiresAt <= 0 || s.user.id.isEmpty())
        return std::nullopt;
    s.raw = o;
    s.raw.insert(QStringLiteral("expires_at"), double(s.expiresAt));
    return s;
}
