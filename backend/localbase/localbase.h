// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "db.h"
#include "http.h"

#include <QJsonObject>
#include <QObject>
#include <memory>

class Realtime;

struct LocalbaseSettings {
    quint16 port = 54321;
    QString conninfo; // libpq connection string; empty: PG* environment
    QString database = QStringLiteral("localbase");
    QByteArray jwtSecret; // empty: the database's own random secret
    int jwtExpiry = 3600; // seconds an access token lives
    int otpExpiry = 3600; // seconds a mailed code stays valid
    int otpLength = 6;
    int refreshReuseInterval = 0; // seconds a spent refresh token still renews its session
    int maxRows = 1000; // most rows one read answers with, as a hosted project's "Max rows"
};

// A stand-in for one Supabase project: Auth (e-mail codes), the REST API and
// Realtime's Postgres changes, on one loopback port over PostgreSQL.
class Localbase : public QObject {
    Q_OBJECT
public:
    explicit Localbase(LocalbaseSettings settings, QObject *parent = nullptr);
    ~Localbase() override;

    // Creates the database when missing, applies the shim and schema.sql,
    // connects and listens. Returns an explanation on failure.
    QString start();

    quint16 port() const;
    QByteArray anonKey() const { return m_anonKey; }
    const QByteArray &secret() const { return m_settings.jwtSecret; }

private:
    HttpResponse handle(const HttpRequest &req);
    HttpResponse handleAuth(const HttpRequest &req, const QString &route);
    HttpResponse handleRest(const HttpRequest &req, const QString &table);
    HttpResponse inbox(const HttpRequest &req);

    HttpResponse otp(const HttpRequest &req);
    HttpResponse verify(const HttpRequest &req);
    HttpResponse token(const HttpRequest &req);
    HttpResponse logout(const HttpRequest &req);
    HttpResponse user(const HttpRequest &req);

    HttpResponse authError(const HttpRequest &req, int status, const QByteArray &code, const QString &message) const;
    std::optional<HttpResponse> checkApiKey(const HttpRequest &req) const;
    // A new session for the user, or a refreshed one for an existing session.
    HttpResponse issueSession(const QByteArray &userId, const QByteArray &sessionId);
    QJsonObject userJson(const QByteArray &userId);

    LocalbaseSettings m_settings;
    QByteArray m_anonKey;
    Db m_admin; // superuser: auth bookkeeping
    Db m_api;   // the authenticator role, as the REST server logs in
    std::unique_ptr<HttpServer> m_http;
    std::unique_ptr<Realtime> m_realtime;
};
