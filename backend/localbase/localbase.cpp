// SPDX-License-Identifier: Apache-2.0

#include "localbase.h"

#include "jwt.h"
#include "realtime.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QUuid>

namespace {

// Serves Supabase-style auth and REST requests from a PostgreSQL database. start() prepares the
// database, settles the JWT secret, opens the connections and begins to listen last. After that
// handle() checks the API key and passes each auth or REST request on by its path. The auth routes
// work through m_admin and end in issueSession() when a sign-in or refresh succeeds. REST requests
// are translated into one SQL statement, which runs on m_api in a transaction under the caller's
// role, so m_admin's rights never apply to client statements.
constexpr int maxCodeAttempts = 5;

QByteArray toJson(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// The length must be a multiple of four, because the buffer is filled as 32-bit words and a
// remainder would stay uninitialised. The callers ask for 48 and 24 bytes, which become 64 and 32
// base64url characters without padding.
QByteArray randomToken(int bytes) {
    QByteArray b(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b.data()), bytes / 4);
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray sha256Hex(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// A resource that cannot be opened comes back as empty bytes. In start() execScript then reports a
// failure, since an empty script is no successful command.
QByteArray resource(const QString &name) {
    QFile f(QStringLiteral(":/localbase/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names from a client pass through here before they are quoted into SQL. "user_id" passes; "1x",
// "a.b" and the empty string do not, which also rules out PostgREST's embedded or cast columns.
bool isIdentifier(const QString &s) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

QByteArray bearer(const HttpRequest &req) {
    const QByteArray auth = req.header("authorization");
    // The scheme is compared without regard to case and takes seven characters with its blank. A
    // header of just "Bearer " is too short, and callers see it as no token at all.
    if (auth.size() > 7 && auth.left(7).toLower() == "bearer ")
        return auth.mid(7).trimmed();
    return {};
}

// PostgREST's error body.
HttpResponse restError(int status, const QByteArray &code, const QString &message, const QString &details = {},
                       const QString &hint = {}) {
    // Empty details and hint are sent as JSON null rather than as empty strings, so the four
    // fields are present in every error body.
    QJsonObject o{{"code", QString::fromLatin1(code)},
                  {"message", message},
                  {"details", details.isEmpty() ? QJsonValue() : QJsonValue(details)},
                  {"hint", hint.isEmpty() ? QJsonValue() : QJsonValue(hint)}};
    return HttpResponse::json(status, toJson(o));
}

HttpResponse restDbError(const DbError &e, bool anonymous) {
    // Statuses follow the SQLSTATE, first by full code and then by class. A denied permission
    // (42501) is 401 for the anonymous role, where signing in may help, and 403 for others. Unique
    // and foreign key violations give 409. Connection, resource and operator classes give 503, so
    // a client can tell an outage from a bad request, which keeps the default 400.
    int status = 400;
    const QByteArray &s = e.sqlState;
    if (s == "42501")
        status = anonymous ? 401 : 403;
    else if (s == "23505" || s == "23503")
        status = 409;
    else if (s == "42P01")
        status = 404;
    else if (s.startsWith("08") || s.startsWith("53") || s.startsWith("57"))
        status = 503;
    else if (s.startsWith("XX") || s.startsWith("58"))
        status = 500;
    return restError(status, s, e.message, e.details, e.hint);
}

} // namespace

Localbase::Localbase(LocalbaseSettings settings, QObject *parent) : QObject(parent), m_settings(std::move(settings)) {}

Localbase::~Localbase() = default;

// Gives 0 until start() has created the HTTP server.
quint16 Localbase::port() const { return m_http ? m_http->port() : 0; }

// Returns an empty string on success and otherwise the message to show. The steps depend on each
// other: the scripts need the database, the anon key and Realtime need the secret, and the upgrade
// handler needs m_realtime.
QString Localbase::start() {
    QString err;
    DbError dbErr;
    {
        // Roles and databases are shared by the whole cluster, so set-up of
        // several instances at once is serialised on one lock.
        Db server;
        // The connection goes to the "postgres" database because the wanted one may not exist yet,
        // and a database can only be created from inside another.
        if (!server.open(m_settings.conninfo, QStringLiteral("postgres"), QStringLiteral("postgres"), &err))
            return QStringLiteral("Cannot reach PostgreSQL: ") + err;
        // This is a session lock, so an early return below also gives it up when server is
        // destroyed and its connection closes. A second instance waits here and then finds the
        // database already made.
        server.exec("select pg_advisory_lock(5432100)");
        const auto exists =
            server.exec("select 1 from pg_database where datname = $1", {m_settings.database.toUtf8()}, &dbErr);
        if (!exists)
            return describe(dbErr);
        // CREATE DATABASE takes no parameters, so the name is quoted into the text. It also
        // refuses to run inside a transaction block, so it is sent as a statement of its own.
        if (exists->rows() == 0
            && !server.exec("create database " + server.quoteIdent(m_settings.database), {}, &dbErr))
            return QStringLiteral("Cannot create the database: ") + describe(dbErr);
        if (!m_admin.open(m_settings.conninfo, m_settings.database, QStringLiteral("postgres"), &err))
            return err;
        if (!m_admin.execScript(resource(QStringLiteral("shim.sql")), &dbErr))
            return QStringLiteral("shim.sql: ") + describe(dbErr);
        if (!m_admin.execScript(resource(QStringLiteral("schema.sql")), &dbErr))
            return QStringLiteral("schema.sql: ") + describe(dbErr);
        // Every published table reports its row changes to the realtime side.
        const auto tables = m_admin.exec(
            "select format('%I.%I', schemaname, tablename) from pg_publication_tables where pubname = 'supabase_realtime'",
            {}, &dbErr);
        if (!tables)
            return describe(dbErr);
        for (int i = 0; i < tables->rows(); ++i) {
            const QByteArray sql = "create or replace trigger localbase_capture after insert or update or delete on "
                                   + tables->value(i, 0) + " for each row execute function localbase.capture()";
            if (!m_admin.exec(sql, {}, &dbErr))
                return describe(dbErr);
        }
        // Released only after the triggers are in place, so that another instance does not run the
        // same schema statements at the same time.
        server.exec("select pg_advisory_unlock(5432100)");
    }

    if (m_settings.jwtSecret.isEmpty()) {
        // Kept with the data, so that the anon key and issued sessions stay
        // valid across restarts without a secret written into the program.
        m_admin.exec("insert into localbase.settings (key, value) values ('jwt_secret', $1) on conflict do nothing",
                     {randomToken(48)});
        // The value is read back instead of using the one just generated. When a secret was
        // already stored, the insert did nothing and the stored one counts, so instances that
        // start together also end up with the same secret.
        const auto r = m_admin.exec("select value from localbase.settings where key = 'jwt_secret'", {}, &dbErr);
        if (!r || r->rows() != 1)
            return QStringLiteral("Cannot read the JWT secret: ") + describe(dbErr);
        m_settings.jwtSecret = r->value(0, 0);
    }
    // Fixed times, so that one secret always gives the same key.
    m_anonKey = jwt::sign(
        QJsonObject{
            {"iss", "supabase"}, {"ref", "localbase"}, {"role", "anon"}, {"iat", 1700000000}, {"exp", 4102444800.0}},
        m_settings.jwtSecret);

    // Client statements from handleRest run on this second connection, which logs in as
    // "authenticator" and changes role within each transaction. The server's own work stays on
    // m_admin.
    if (!m_api.open(m_settings.conninfo, m_settings.database, QStringLiteral("authenticator"), &err))
        return err;

    // Realtime gets the secret by value or reference at this point, so m_settings.jwtSecret must
    // have its final content before this line.
    m_realtime = std::make_unique<Realtime>(m_settings.jwtSecret, m_api);
    if (QString e = m_realtime->start(m_settings.conninfo, m_settings.database); !e.isEmpty())
        return e;

    m_http = std::make_unique<HttpServer>(
        [this](const HttpRequest &r) { return handle(r); }, QStringLiteral("/realtime/v1/websocket"),
        [this](const HttpRequest &r, QTcpSocket *s) -> std::optional<HttpResponse> {
            // Browsers cannot set their own headers on a websocket request, so the key is looked
            // for in the query first and in a header second.
            QByteArray key = r.queryValue(QStringLiteral("apikey")).toUtf8();
            if (key.isEmpty())
                key = r.header("x-api-key");
            jwt::Failure why;
            if (!jwt::verify(key, m_settings.jwtSecret, &why))
                return HttpResponse::json(401, why == jwt::Failure::Expired ? R"({"error":"Token has expired"})"
                                                                            : R"({"error":"Invalid API key"})");
            // From here on the socket belongs to the realtime side. Returning nothing tells
            // HttpServer that the upgrade was taken and that it has no response to write.
            m_realtime->accept(s);
            return std::nullopt;
        });
    // Listening comes last, so no request can arrive before the connections, the secret and the
    // realtime side are ready.
    if (!m_http->listen(m_settings.port, &err))
        return QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(m_settings.port).arg(err);
    return {};
}

// Returns the refusal to send, or nothing when the request may go on. The header wins over the
// query parameter. A missing key and one that fails verification both give 401, but with different
// messages.
std::optional<HttpResponse> Localbase::checkApiKey(const HttpRequest &req) const {
    QByteArray key = req.header("apikey");
    if (key.isEmpty())
        key = req.queryValue(QStringLiteral("apikey")).toUtf8();
    if (key.isEmpty())
        return HttpResponse::json(
            401,
            R"({"message":"No API key found in request","hint":"No `apikey` request header or url param was found."})");
    if (!jwt::verify(key, m_settings.jwtSecret))
        return HttpResponse::json(
            401,
            R"({"message":"Invalid API key","hint":"Double check your Supabase `anon` or `service_role` API key."})");
    return std::nullopt;
}

HttpResponse Localbase::handle(const HttpRequest &req) {
    // Both prefixes are nine characters long, so mid(9) leaves the route or table: "/auth/v1/otp"
    // becomes "otp" and "/rest/v1/items" becomes "items".
    const QString &path = req.path;
    if (path == QLatin1String("/localbase/inbox"))
        return inbox(req);
    if (path.startsWith(QLatin1String("/auth/v1/"))) {
        if (auto refused = checkApiKey(req))
            return *refused;
        return handleAuth(req, path.mid(9));
    }
    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        if (auto refused = checkApiKey(req))
            return *refused;
        return handleRest(req, path.mid(9));
    }
    return HttpResponse::json(404, R"({"message":"no route matched with those values"})");
}

// The mail that went out, newest last; ?email= narrows it to one address.
HttpResponse Localbase::inbox(const HttpRequest &req) {
    // Addresses are trimmed and put in lower case just as otp() does before it stores them, so a
    // search in other letter case still finds the mail.
    const QString email = req.queryValue(QStringLiteral("email")).trimmed().toLower();
    DbError e;
    const auto r = m_admin.exec(
        "select coalesce(json_agg(json_build_object('email', email, 'code', code, 'sent_at', sent_at) order by seq), '[]')"
        " from localbase.inbox where $1 = '' or email = $1",
        {email.toUtf8()}, &e);
    if (!r)
        return restError(500, e.sqlState, e.message);
    // The database builds the whole array, and coalesce turns the null that json_agg gives for no
    // rows into "[]". There is thus always one row to read.
    return HttpResponse::json(200, r->value(0, 0));
}

HttpResponse Localbase::authError(const HttpRequest &req, int status, const QByteArray &code,
                                  const QString &message) const {
    // The shape depends on the API version the client asks for, as on Supabase.
    QJsonObject o;
    HttpResponse r;
    // With the version header "code" holds the error's name; without it "code" is the HTTP status
    // and the name moves to "error_code". An expired code thus reads {"code":"otp_expired",...} or
    // {"code":403,"error_code":"otp_expired",...}. The x-sb-error-code header carries the name in
    // both cases.
    if (!req.header("x-supabase-api-version").isEmpty()) {
        o = {{"code", QString::fromLatin1(code)}, {"message", message}};
        r.headers.append({"X-Supabase-Api-Version", req.header("x-supabase-api-version")});
    } else {
        o = {{"code", status}, {"error_code", QString::fromLatin1(code)}, {"msg", message}};
    }
    r.status = status;
    r.body = toJson(o);
    r.headers.append({"x-sb-error-code", code});
    return r;
}

// Method and route must both match, so a GET on "otp" ends in the same 404 as an unknown route.
HttpResponse Localbase::handleAuth(const HttpRequest &req, const QString &route) {
    if (route == QLatin1String("otp") && req.method == "POST")
        return otp(req);
    if (route == QLatin1String("verify") && req.method == "POST")
        return verify(req);
    if (route == QLatin1String("token") && req.method == "POST")
        return token(req);
    if (route == QLatin1String("logout") && req.method == "POST")
        return logout(req);
    if (route == QLatin1String("user") && req.method == "GET")
        return user(req);
    return authError(req, 404, "not_found", QStringLiteral("Not found"));
}

HttpResponse Localbase::otp(const HttpRequest &req) {
    // A body that is not a JSON object parses to an empty one. The address is then empty, fails
    // the pattern below and gives a 400.
    const QJsonObject body = QJsonDocument::fromJson(req.body).object();
    const QString email = body.value(QLatin1String("email")).toString().trimmed().toLower();
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!shape.match(email).hasMatch())
        return authError(req, 400, "validation_failed",
                         QStringLiteral("Unable to validate email address: invalid format"));
    // A missing or non-boolean create_user counts as true, so an unknown address is signed up
    // unless the client sends false.
    const bool createUser = body.value(QLatin1String("create_user")).toBool(true);
    DbError e;
    auto found = m_admin.exec("select id from auth.users where email = $1", {email.toUtf8()}, &e);
    if (!found)
        return authError(req, 500, "unexpected_failure", e.message);
    QByteArray userId;
    if (found->rows() == 0) {
        if (!createUser)
            return authError(req, 422, "otp_disabled", QStringLiteral("Signups not allowed for otp"));
        // Another request may have added the same address since the select. The update on conflict
        // changes nothing, but it makes "returning id" deliver the existing row, where "do
        // nothing" would return none and leave value(0, 0) without a row.
        auto made = m_admin.exec(
            "insert into auth.users (email) values ($1) on conflict (email) do update set email = excluded.email returning id",
            {email.toUtf8()}, &e);
        if (!made)
            return authError(req, 500, "unexpected_failure", e.message);
        userId = made->value(0, 0);
    } else {
        userId = found->value(0, 0);
    }

    QByteArray code;
    // Each digit is drawn on its own from 0 to 9 and kept as text, so leading zeros survive: with
    // otpLength 6, "004217" is a possible code.
    for (int i = 0; i < m_settings.otpLength; ++i)
        code += char('0' + QRandomGenerator::system()->bounded(10));
    // There is one row per user, so a new code replaces the earlier one, restarts its lifetime and
    // sets the failed tries back to 0. The hash covers address and code together, and verify()
    // must build it the same way. The readable code goes to the inbox table, from which inbox()
    // serves it.
    if (!m_admin.exec(
            "insert into localbase.otps (user_id, code_hash, sent_at) values ($1, $2, now())"
            " on conflict (user_id) do update set code_hash = excluded.code_hash, sent_at = now(), attempts = 0",
            {userId, sha256Hex(email.toUtf8() + code)}, &e)
        || !m_admin.exec("insert into localbase.inbox (email, code) values ($1, $2)", {email.toUtf8(), code}, &e))
        return authError(req, 500, "unexpected_failure", e.message);
    QTextStream(stdout) << "mail to " << email << ": your Corvala code is " << code << Qt::endl;
    return HttpResponse::json(200, "{}");
}

// Exchanges a mailed code for a session. The three accepted types are treated alike, since otp()
// keeps one kind of code.
HttpResponse Localbase::verify(const HttpRequest &req) {
    const QJsonObject body = QJsonDocument::fromJson(req.body).object();
    const QString type = body.value(QLatin1String("type")).toString();
    if (type.isEmpty())
        return authError(req, 400, "validation_failed", QStringLiteral("Verify requires a verification type"));
    if (type != QLatin1String("email") && type != QLatin1String("magiclink") && type != QLatin1String("signup"))
        return authError(req, 400, "validation_failed", QStringLiteral("Unsupported verification type"));
    const QString email = body.value(QLatin1String("email")).toString().trimmed().toLower();
    const QByteArray code = body.value(QLatin1String("token")).toString().toUtf8();
    if (email.isEmpty() || code.isEmpty())
        return authError(req, 400, "validation_failed",
                         QStringLiteral("Verify requires either a token or a token hash"));
    DbError e;
    // Deleting it is what makes a code single-use, also under concurrent tries.
    const auto used =
        m_admin.exec("delete from localbase.otps o using auth.users u"
                     " where o.user_id = u.id and u.email = $1 and o.code_hash = $2"
                     "   and o.sent_at > now() - make_interval(secs => $3::int) returning u.id",
                     {email.toUtf8(), sha256Hex(email.toUtf8() + code), QByteArray::number(m_settings.otpExpiry)}, &e);
    if (!used)
        return authError(req, 500, "unexpected_failure", e.message);
    // No row means a wrong, expired or already used code, or an unknown address. All of them get
    // the same answer below.
    if (used->rows() != 1) {
        // A few guesses at most: then the code is gone and a new one is needed.
        m_admin.exec("update localbase.otps o set attempts = attempts + 1 from auth.users u"
                     " where o.user_id = u.id and u.email = $1",
                     {email.toUtf8()});
        // With maxCodeAttempts at 5, the fifth failed try raises attempts from 4 to 5 and this
        // statement removes the row. Even the right code then fails until otp() has stored a new
        // one. The update must run first, or the limit would take effect one try later.
        m_admin.exec("delete from localbase.otps where attempts >= $1", {QByteArray::number(maxCodeAttempts)});
        return authError(req, 403, "otp_expired", QStringLiteral("Token has expired or is invalid"));
    }
    const QByteArray userId = used->value(0, 0);
    // coalesce keeps the time of the first confirmation, while last_sign_in_at moves with each
    // sign-in. The result is not looked at, so a failure here does not stop the sign-in.
    m_admin.exec("update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()),"
                 " last_sign_in_at = now(), updated_at = now() where id = $1",
                 {userId});
    // The session row is what logout() deletes and user() looks up. Its id goes into the access
    // token as session_id and ties the refresh tokens to it.
    const auto session =
        m_admin.exec("insert into localbase.sessions (user_id) values ($1) returning id", {userId}, &e);
    if (!session)
        return authError(req, 500, "unexpected_failure", e.message);
    return issueSession(userId, session->value(0, 0));
}

// Trades a refresh token for a new pair of tokens within the same session. The order matters: the
// token is looked up, then marked as spent, and only if that changed nothing is the reuse interval
// consulted.
HttpResponse Localbase::token(const HttpRequest &req) {
    if (req.queryValue(QStringLiteral("grant_type")) != QLatin1String("refresh_token"))
        return authError(req, 400, "validation_failed", QStringLiteral("unsupported_grant_type"));
    const QByteArray rt =
        QJsonDocument::fromJson(req.body).object().value(QLatin1String("refresh_token")).toString().toUtf8();
    if (rt.isEmpty())
        return authError(req, 400, "validation_failed", QStringLiteral("refresh_token required"));
    DbError e;
    // Only the hash is stored, so the lookup hashes what the client sent. The inner join means a
    // token without its session row is not found. Column 0 is the session and column 2 the user,
    // as issueSession needs them below.
    const auto found = m_admin.exec("select r.session_id, r.revoked, s.user_id from localbase.refresh_tokens r"
                                    " join localbase.sessions s on s.id = r.session_id where r.token_hash = $1",
                                    {sha256Hex(rt)}, &e);
    if (!found)
        return authError(req, 500, "unexpected_failure", e.message);
    if (found->rows() == 0)
        return authError(req, 400, "refresh_token_not_found",
                         QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    // Rotation: the token is spent by exactly one request, but for the reuse
    // interval after, in which a client that lost the answer may ask again.
    const auto spent = m_admin.exec("update localbase.refresh_tokens set revoked = true, revoked_at = now()"
                                    " where token_hash = $1 and not revoked returning 1",
                                    {sha256Hex(rt)}, &e);
    if (!spent)
        return authError(req, 500, "unexpected_failure", e.message);
    // No row means the token was already revoked, perhaps by a request running at the same moment:
    // PostgreSQL makes the second update wait and then test "not revoked" again.
    if (spent->rows() == 0) {
        const auto reusable = m_admin.exec("select 1 from localbase.refresh_tokens where token_hash = $1"
                                           " and revoked_at > now() - make_interval(secs => $2::int)",
                                           {sha256Hex(rt), QByteArray::number(m_settings.refreshReuseInterval)}, &e);
        if (!reusable)
            return authError(req, 500, "unexpected_failure", e.message);
        // With refreshReuseInterval at 10, a token spent 4 seconds ago is accepted once more, and
        // one spent 11 seconds ago is refused. The interval runs from the first use, since a
        // repeat does not change revoked_at.
        if (reusable->rows() == 0)
            return authError(req, 400, "refresh_token_already_used",
                             QStringLiteral("Invalid Refresh Token: Already Used"));
    }
    // The session id stays the same across refreshes; only the tokens are new.
    return issueSession(found->value(0, 2), found->value(0, 0));
}

HttpResponse Localbase::logout(const HttpRequest &req) {
    const QByteArray at = bearer(req);
    if (at.isEmpty())
        return authError(req, 401, "no_authorization", QStringLiteral("This endpoint requires a Bearer token"));
    // The token must carry a session_id besides a valid signature and time. The anon key has none
    // and is therefore refused here.
    const auto claims = jwt::verify(at, m_settings.jwtSecret);
    if (!claims || !claims->contains(QLatin1String("session_id")))
        return authError(
            req, 403, "bad_jwt",
            QStringLiteral("invalid JWT: unable to parse or verify signature, token is expired or invalid"));
    const QByteArray sid = claims->value(QLatin1String("session_id")).toString().toUtf8();
    const QByteArray uid = claims->value(QLatin1String("sub")).toString().toUtf8();
    // The scope decides which sessions go: "local" ends the token's own, "others" all of the
    // user's except that one, and "global" or no scope all of them. Other values give a 400 before
    // anything is deleted.
    const QString scope = req.queryValue(QStringLiteral("scope"));
    DbError e;
    std::optional<DbResult> r;
    if (scope == QLatin1String("local"))
        r = m_admin.exec("delete from localbase.sessions where id = $1::uuid", {sid}, &e);
    else if (scope.isEmpty() || scope == QLatin1String("global"))
        r = m_admin.exec("delete from localbase.sessions where user_id = $1::uuid", {uid}, &e);
    else if (scope == QLatin1String("others"))
        r = m_admin.exec("delete from localbase.sessions where user_id = $1::uuid and id <> $2::uuid", {uid, sid}, &e);
    else
        return authError(req, 400, "validation_failed", QStringLiteral("Unsupported scope"));
    if (!r)
        return authError(req, 500, "unexpected_failure", e.message);
    // The answer is 204 even when no row was deleted, so logging out of a session that is already
    // gone also succeeds.
    return HttpResponse::empty(204);
}

HttpResponse Localbase::user(const HttpRequest &req) {
    const auto claims = jwt::verify(bearer(req), m_settings.jwtSecret);
    if (!claims || !claims->contains(QLatin1String("session_id")))
        return authError(
            req, 403, "bad_jwt",
            QStringLiteral("invalid JWT: unable to parse or verify signature, token is expired or invalid"));
    // The token alone is not enough here: its session must still exist. An access token whose
    // session was ended by logout() is refused although its exp still lies ahead.
    const auto live = m_admin.exec("select user_id from localbase.sessions where id = $1::uuid",
                                   {claims->value(QLatin1String("session_id")).toString().toUtf8()});
    if (!live || live->rows() != 1)
        return authError(req, 403, "session_not_found",
                         QStringLiteral("Session from session_id claim in JWT does not exist"));
    return HttpResponse::json(200, toJson(userJson(live->value(0, 0))));
}

// Builds the user object in SQL, so that times and nulls get PostgreSQL's JSON form. An empty
// object means the query failed or the user does not exist, which issueSession takes as its sign
// to stop.
QJsonObject Localbase::userJson(const QByteArray &userId) {
    const auto r = m_admin.exec(
        "select json_build_object('id', id, 'aud', 'authenticated', 'role', 'authenticated', 'email', email,"
        " 'email_confirmed_at', email_confirmed_at, 'phone', '', 'confirmed_at', email_confirmed_at,"
        " 'last_sign_in_at', last_sign_in_at,"
        " 'app_metadata', json_build_object('provider', 'email', 'providers', json_build_array('email')),"
        " 'user_metadata', json_build_object('email', email, 'email_verified', email_confirmed_at is not null,"
        "   'phone_verified', false, 'sub', id),"
        " 'identities', json_build_array(), 'created_at', created_at, 'updated_at', updated_at, 'is_anonymous', false)"
        " from auth.users where id = $1",
        {userId});
    if (!r || r->rows() != 1)
        return {};
    return QJsonDocument::fromJson(r->value(0, 0)).object();
}

// The common end of verify() and token(). The session row must already exist, because the new
// refresh token is stored against its id.
HttpResponse Localbase::issueSession(const QByteArray &userId, const QByteArray &sessionId) {
    const QJsonObject user = userJson(userId);
    if (user.isEmpty())
        return HttpResponse::json(500, R"({"code":"unexpected_failure","message":"user vanished"})");
    // The clock is read once, so that iat, exp, the amr timestamp and expires_at agree. With
    // jwtExpiry at 3600 and a clock of 1700000000, exp and expires_at are both 1700003600.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 exp = now + m_settings.jwtExpiry;
    // This is the payload that handleRest later hands to the database as request.jwt.claims.
    // "role" picks the database role there, and session_id is what logout() and user() ask for.
    const QJsonObject claims{
        {"iss", QStringLiteral("http://127.0.0.1:%1/auth/v1").arg(port())},
        {"sub", QString::fromLatin1(userId)},
        {"aud", "authenticated"},
        {"exp", double(exp)},
        {"iat", double(now)},
        {"email", user.value(QLatin1String("email"))},
        {"phone", ""},
        {"app_metadata", user.value(QLatin1String("app_metadata"))},
        {"user_metadata", user.value(QLatin1String("user_metadata"))},
        {"role", "authenticated"},
        {"aal", "aal1"},
        {"amr", QJsonArray{QJsonObject{{"method", "otp"}, {"timestamp", double(now)}}}},
        {"session_id", QString::fromLatin1(sessionId)},
        {"is_anonymous", false},
    };
    // The readable token leaves in this response and is not stored. The table gets its hash, so a
    // lost token cannot be read back from the database.
    const QByteArray refresh = randomToken(24);
    DbError e;
    // Stored before the answer is built, so a client does not receive a refresh token that token()
    // could not find.
    if (!m_admin.exec("insert into localbase.refresh_tokens (token_hash, session_id) values ($1, $2)",
                      {sha256Hex(refresh), sessionId}, &e))
        return HttpResponse::json(500, toJson({{"code", "unexpected_failure"}, {"message", e.message}}));
    const QJsonObject session{
        {"access_token", QString::fromLatin1(jwt::sign(claims, m_settings.jwtSecret))},
        {"token_type", "bearer"},
        {"expires_in", m_settings.jwtExpiry},
        {"expires_at", double(exp)},
        {"refresh_token", QString::fromLatin1(refresh)},
        {"user", user},
    };
    return HttpResponse::json(200, toJson(session));
}

namespace {

// The parts of a Prefer header that handleRest acts on. An empty resolution means none was asked
// for, which makes a POST a plain insert.
struct Prefer {
    QString resolution;
    QString returning = QStringLiteral("minimal");
};

Prefer parsePrefer(const QByteArray &header) {
    Prefer p;
    // Parts may come in any order, unknown ones are passed over, and the last of a repeated kind
    // wins. "resolution=merge-duplicates, return=representation" fills both fields; without a
    // header, returning stays "minimal".
    for (const QByteArray &part : header.split(',')) {
        const QString item = QString::fromUtf8(part.trimmed());
        if (item.startsWith(QLatin1String("resolution=")))
            p.resolution = item.mid(11);
        else if (item.startsWith(QLatin1String("return=")))
            p.returning = item.mid(7);
    }
    return p;
}

// PostgREST's comma lists: blanks outside quotes do not count.
QStringList columnList(const QString &text) {
    QStringList out;
    // The text is split at every comma and empty items are kept. "id, name" gives "id" and "name",
    // while "id," gives a second, empty item that isIdentifier refuses later.
    for (const QString &c : text.split(QLatin1Char(',')))
        out << c.trimmed();
    return out;
}

// PostgREST's order=: column[.asc|.desc][.nullsfirst|.nullslast], comma-separated.
std::optional<QByteArray> orderTerms(const QString &text, const Db &db) {
    // SQL keywords cannot be bound as parameters, so they are compared with these fixed lists, and
    // no other client word can reach the order clause unquoted.
    static const QStringList directions{QStringLiteral("asc"), QStringLiteral("desc")};
    static const QStringList nulls{QStringLiteral("nullsfirst"), QStringLiteral("nullslast")};
    QByteArrayList terms;
    for (const QString &term : columnList(text)) {
        // Parts are taken off the front in a fixed sequence. "created_at.desc.nullslast" becomes
        // "created_at" desc nulls last. In "a.nullsfirst.desc" the "desc" is left over, and the
        // whole parameter is refused rather than partly used.
        QStringList parts = term.split(QLatin1Char('.'));
        const QString column = parts.takeFirst();
        if (!isIdentifier(column))
            return std::nullopt;
        QByteArray sql = db.quoteIdent(column);
        if (!parts.isEmpty() && directions.contains(parts.first()))
            sql += ' ' + parts.takeFirst().toLatin1();
        if (!parts.isEmpty() && nulls.contains(parts.first()))
            sql += parts.takeFirst() == nulls.first() ? " nulls first" : " nulls last";
        if (!parts.isEmpty())
            return std::nullopt;
        terms << sql;
    }
    return terms.join(", ");
}

// A row count in limit= or offset=. PostgREST passes over one it cannot read
// and reads the whole table; refusing it shows the client its mistake.
std::optional<qint64> rowCount(const QString &text) {
    // Fifteen digits at most stay well inside a qint64, so the conversion below cannot overflow.
    // Signs, blanks and an empty text do not match, so "-1" is refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

// Turns a request on one table into a single SQL statement. The role is settled first, then the
// table, then the query parameters, and only then is the statement built for the method. Refusals
// up to that point return before a transaction is opened, so they need no rollback.
HttpResponse Localbase::handleRest(const HttpRequest &req, const QString &table) {
    // Which role: the user's token says so; without one, the anonymous role.
    QJsonObject claims{{"role", "anon"}};
    // Supabase clients without a signed-in user send the API key as the bearer token too. That
    // case is kept apart: a differing token must verify or the request ends in a 401, while a
    // repeated key goes to the branch below, which falls back to the anonymous role.
    if (const QByteArray token = bearer(req); !token.isEmpty() && token != req.header("apikey")) {
        jwt::Failure why;
        const auto c = jwt::verify(token, m_settings.jwtSecret, &why);
        if (!c) {
            HttpResponse r = why == jwt::Failure::Expired
                                 ? restError(401, "PGRST303", QStringLiteral("JWT expired"))
                                 : restError(401, "PGRST301", QStringLiteral("JWT cryptographic operation failed"));
            const QByteArray challenge = why == jwt::Failure::Expired
                                             ? R"(Bearer error="invalid_token", error_description="JWT expired")"
                                             : R"(Bearer error="invalid_token")";
            r.headers.append({QByteArray("WWW-Authenticate"), challenge});
            return r;
        }
        claims = *c;
    } else if (!token.isEmpty()) {
        if (const auto c = jwt::verify(token, m_settings.jwtSecret))
            claims = *c;
    }
    // The role name later goes to set_config, so a signed token naming another database role is
    // turned away here.
    const QString role = claims.value(QLatin1String("role")).toString();
    if (role != QLatin1String("anon") && role != QLatin1String("authenticated")
        && role != QLatin1String("service_role"))
        return restError(401, "PGRST301", QStringLiteral("The JWT role is not allowed"));
    const bool anonymous = role == QLatin1String("anon");

    if (!isIdentifier(table))
        return restError(404, "PGRST205",
                         QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(table));
    DbError e;
    // The lookup runs as the administrator, so whether a table is found does not depend on the
    // caller's rights. pg_tables lists tables and no views, so a view gives the same 404.
    const auto known =
        m_admin.exec("select 1 from pg_tables where schemaname = 'public' and tablename = $1", {table.toUtf8()}, &e);
    if (!known || known->rows() == 0)
        return restError(404, "PGRST205",
                         QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(table));
    const QByteArray target = "public." + m_api.quoteIdent(table);

    // Filters: column=op.value, every value a parameter.
    QList<QByteArray> params;
    // Conditions and params grow together: each bound condition names the position its value has
    // just taken. Conditions are joined with "and" below.
    QByteArrayList where;
    QString selectText;
    QString onConflict;
    QByteArray orderSql;
    std::optional<qint64> limit, offset;
    // The query is a list, so a name may occur more than once. Repeated filters add up, as in
    // price=gte.10&price=lt.20, which becomes "price" >= $1 and "price" < $2. For select, order,
    // limit, offset and on_conflict the last one counts.
    for (const auto &[key, value] : req.query) {
        if (key == QLatin1String("select")) {
            selectText = value;
            continue;
        }
        if (key == QLatin1String("order")) {
            const auto terms = orderTerms(value, m_api);
            if (!terms)
                return restError(400, "PGRST100", QStringLiteral("failed to parse order (%1)").arg(value));
            orderSql = " order by " + *terms;
            continue;
        }
        if (key == QLatin1String("limit") || key == QLatin1String("offset")) {
            const auto n = rowCount(value);
            if (!n)
                return restError(400, "PGRST100", QStringLiteral("failed to parse %1 (%2)").arg(key, value));
            if (key == QLatin1String("limit"))
                limit = *n;
            else
                offset = *n;
            continue;
        }
        // The names are checked here, whatever the method, but used only by a POST that asks for a
        // resolution.
        if (key == QLatin1String("on_conflict")) {
            onConflict = value;
            for (const QString &c : columnList(onConflict))
                if (!isIdentifier(c))
                    return restError(400, "PGRST100",
                                     QStringLiteral("failed to parse on_conflict (%1)").arg(onConflict));
            continue;
        }
        // "columns" is accepted and has no effect, as a POST takes its columns from the body.
        // "apikey" belongs to checkApiKey. Without this line both would be read as filters.
        if (key == QLatin1String("columns") || key == QLatin1String("apikey"))
            continue;
        if (!isIdentifier(key))
            return restError(400, "PGRST100", QStringLiteral("failed to parse filter (%1)").arg(key));
        // Only the first dot separates operator and operand, so "eq.a.b" compares with "a.b".
        // Without a dot, left(-1) returns the whole value as the operator and the operand is
        // empty, which no branch below accepts.
        const qsizetype dot = value.indexOf(QLatin1Char('.'));
        const QString op = value.left(dot);
        const QString operand = dot < 0 ? QString() : value.mid(dot + 1);
        static const QHash<QString, QByteArray> ops{{"eq", "="},   {"neq", "<>"}, {"gt", ">"},
                                                    {"gte", ">="}, {"lt", "<"},   {"lte", "<="}};
        const QByteArray column = m_api.quoteIdent(key);
        // The operator's SQL comes from the table above and the operand is bound. Its number is
        // the list's size after the append, so the first filter is $1.
        if (dot > 0 && ops.contains(op)) {
            params << operand.toUtf8();
            where << column + ' ' + ops.value(op) + " $" + QByteArray::number(params.size());
        } else if (op == QLatin1String("is")
                   && (operand == QLatin1String("null") || operand == QLatin1String("true")
                       || operand == QLatin1String("false"))) {
            where << column + " is " + operand.toLatin1();
        } else {
            return restError(400, "PGRST100", QStringLiteral("failed to parse filter (%1)").arg(value),
                             QStringLiteral("unsupported operator"));
        }
    }
    // Stays empty without filters, so it can be added to a statement as it is.
    const QByteArray whereSql = where.isEmpty() ? QByteArray() : " where " + where.join(" and ");

    QByteArray columns = "*";
    // What a write with return=representation answers with for each row.
    QByteArray written;
    if (!selectText.isEmpty() && selectText.trimmed() != QLatin1String("*")) {
        // The same columns are needed in two forms. For select=id,name a read uses "id", "name",
        // while a write uses json_build_object('id', _w."id", 'name', _w."name") over its returned
        // rows. If written stays empty, the whole row is returned.
        QByteArrayList quoted, pairs;
        for (const QString &c : columnList(selectText)) {
            if (!isIdentifier(c))
                return restError(400, "PGRST100",
                                 QStringLiteral("failed to parse select parameter (%1)").arg(selectText));
            quoted << m_api.quoteIdent(c);
            pairs << m_api.quoteLiteral(c) + ", _w." + m_api.quoteIdent(c);
        }
        columns = quoted.join(", ");
        written = "json_build_object(" + pairs.join(", ") + ")";
    }

    QByteArray sql;
    // Starts with the filter values, so the numbers already written into whereSql stay right.
    // Whatever a method adds is numbered after them.
    QList<QByteArray> bodyParams = params;
    const Prefer prefer = parsePrefer(req.header("prefer"));
    const bool represent = prefer.returning == QLatin1String("representation");
    const bool readOnly = req.method == "GET" || req.method == "HEAD";
    // PostgREST's limited updates and deletes are more than any client here needs.
    if (!readOnly && (limit || offset))
        return restError(400, "PGRST100", QStringLiteral("limit and offset are only read for GET and HEAD here"));
    if (readOnly) {
        // A hosted project's "Max rows": whatever the client asks for, a read
        // answers with at most that many rows and says so only in Content-Range.
        bodyParams << QByteArray::number(qMin<qint64>(limit.value_or(m_settings.maxRows), m_settings.maxRows))
                   << QByteArray::number(offset.value_or(0));
        // Limit and offset were just appended, so they are the last two parameters: with one
        // filter they are $2 and $3. With maxRows at 1000, both limit=5000 and no limit bind 1000.
        const QByteArray limitParam = QByteArray::number(bodyParams.size() - 1);
        const QByteArray offsetParam = QByteArray::number(bodyParams.size());
        // Every method's statement returns one row with the JSON array in column 0 and a count in
        // column 1, which is what the code after the commit reads. coalesce gives "[]" where
        // json_agg would give null for no rows.
        sql = "select coalesce(json_agg(_t), '[]')::text, count(*) from (select " + columns + " from " + target
              + whereSql + orderSql + " limit $" + limitParam + "::bigint offset $" + offsetParam + "::bigint) _t";
    } else if (req.method == "POST") {
        const QJsonDocument doc = QJsonDocument::fromJson(req.body);
        // A single object is treated as an array of one, so that one form of insert serves both.
        QJsonArray rows;
        if (doc.isObject())
            rows.append(doc.object());
        else if (doc.isArray())
            rows = doc.array();
        else
            return restError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        // Columns are the union of all rows' keys. For [{"a":1},{"b":2}] both a and b are
        // inserted, and a key missing from a row becomes null there rather than the column's
        // default, because the column is named in the insert.
        QStringList keys;
        for (const auto &row : rows) {
            if (!row.isObject())
                return restError(400, "PGRST102", QStringLiteral("All object keys must match"));
            for (const QString &k : row.toObject().keys())
                if (!keys.contains(k))
                    keys << k;
        }
        if (keys.isEmpty())
            return restError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        // The assignments copy each sent column from the row that could not be inserted, and are
        // used only for merge-duplicates. Columns that the body does not name keep their old
        // values.
        QByteArrayList quoted, assignments;
        for (const QString &k : keys) {
            if (!isIdentifier(k))
                return restError(
                    400, "PGRST204",
                    QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(k, table));
            quoted << m_api.quoteIdent(k);
            assignments << m_api.quoteIdent(k) + " = excluded." + m_api.quoteIdent(k);
        }
        // Without a resolution this stays empty, so a duplicate key fails with 23505 and
        // restDbError answers 409.
        QByteArray conflict;
        if (prefer.resolution == QLatin1String("merge-duplicates")
            || prefer.resolution == QLatin1String("ignore-duplicates")) {
            // This list hides the outer target, the table name, until the block ends. The insert
            // text below uses the table name again.
            QByteArrayList target;
            if (onConflict.isEmpty()) {
                // With no on_conflict the table's primary key decides, and a key over several
                // columns gives several names.
                const auto pk = m_admin.exec(
                    "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)"
                    " where i.indrelid = format('public.%I', $1::text)::regclass and i.indisprimary",
                    {table.toUtf8()});
                for (int i = 0; pk && i < pk->rows(); ++i)
                    target << m_api.quoteIdent(pk->text(i, 0));
            } else {
                for (const QString &c : columnList(onConflict))
                    target << m_api.quoteIdent(c);
            }
            conflict = " on conflict (" + target.join(", ") + ")";
            conflict += prefer.resolution == QLatin1String("merge-duplicates")
                            ? " do update set " + assignments.join(", ")
                            : QByteArray(" do nothing");
        }
        // The whole body travels as one JSON parameter, and json_populate_recordset converts its
        // values to the table's own column types. No value from the body enters the SQL text.
        bodyParams << QJsonDocument(rows).toJson(QJsonDocument::Compact);
        const QByteArray n = QByteArray::number(bodyParams.size());
        // In PostgreSQL xmax is 0 for a freshly inserted row and not for one that the conflict
        // clause updated, so the filtered count covers real inserts only. The marker column is
        // taken out again before whole rows are returned. Rows skipped by "do nothing" are not
        // returned at all.
        sql =
            "with _w as (insert into " + target + " (" + quoted.join(", ") + ") select " + quoted.join(", ")
            + " from json_populate_recordset(null::" + target + ", $" + n + "::json)" + conflict
            + " returning *, (xmax = 0) as _lb_inserted)"
            + " select coalesce(json_agg(" + (written.isEmpty() ? QByteArray("to_jsonb(_w) - '_lb_inserted'") : written)
            + "), '[]')::text, count(*) filter (where _lb_inserted) from _w";
    } else if (req.method == "PATCH") {
        // Malformed JSON, an array and an empty object all end up empty here and give a 400, so
        // the "set" list below has at least one entry.
        const QJsonObject changes = QJsonDocument::fromJson(req.body).object();
        if (changes.isEmpty())
            return restError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        QByteArrayList assignments;
        bodyParams << QJsonDocument(changes).toJson(QJsonDocument::Compact);
        // The filters come first: with one filter, whereSql uses $1 and the body is $2.
        const QByteArray n = QByteArray::number(bodyParams.size());
        // Each sent column is picked out of the body after its conversion to the table's row type.
        // Columns that were not sent are not assigned, so a missing key leaves its value alone,
        // while an explicit null stores null.
        for (const QString &k : changes.keys()) {
            if (!isIdentifier(k))
                return restError(
                    400, "PGRST204",
                    QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(k, table));
            assignments << m_api.quoteIdent(k) + " = (json_populate_record(null::" + target + ", $" + n + "::json))."
                               + m_api.quoteIdent(k);
        }
        // "returning *" yields the rows as they are after the update, limited to those the filters
        // and the caller's policies let through.
        sql = "with _w as (update " + target + " set " + assignments.join(", ") + whereSql
              + " returning *)"
                " select coalesce(json_agg("
              + (written.isEmpty() ? QByteArray("_w") : written) + "), '[]')::text, count(*) from _w";
    } else if (req.method == "DELETE") {
        // Here the returned rows hold the values from before the deletion, so a client can still
        // read what it removed.
        sql = "with _w as (delete from " + target + whereSql
              + " returning *)"
                " select coalesce(json_agg("
              + (written.isEmpty() ? QByteArray("_w") : written) + "), '[]')::text, count(*) from _w";
    } else {
        return restError(405, "PGRST117",
                         QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(req.method)));
    }

    // As the REST server does: one transaction, the role and claims of the
    // caller set inside it, so that row-level security decides.
    if (!m_api.exec(readOnly ? "begin read only" : "begin", {}, &e))
        return restDbError(e, anonymous);
    // m_api is shared by later requests and by Realtime, so a failed transaction has to be ended
    // before returning. Otherwise PostgreSQL would refuse every further statement on it until a
    // rollback.
    auto rollback = [this] { m_api.exec("rollback"); };
    // The last argument, true, limits each setting to this transaction. Role, claims and
    // search_path thus vanish at commit or rollback and do not carry over to the next caller on
    // the same connection.
    if (!m_api.exec("select set_config('search_path', 'public, extensions', true), set_config('role', $1, true),"
                    " set_config('request.jwt.claims', $2, true), set_config('request.method', $3, true),"
                    " set_config('request.path', $4, true)",
                    {role.toUtf8(), toJson(claims), req.method, req.path.toUtf8()}, &e)) {
        rollback();
        return restDbError(e, anonymous);
    }
    // From here the caller's role applies, so missing rights and policy violations come back as
    // database errors and are mapped by restDbError.
    const auto result = m_api.exec(sql, bodyParams, &e);
    if (!result) {
        rollback();
        return restDbError(e, anonymous);
    }
    if (!m_api.exec("commit", {}, &e))
        return restDbError(e, anonymous);

    const qint64 count = result->value(0, 1).toLongLong();
    HttpResponse r;
    if (readOnly) {
        // HEAD runs the same query as GET, so that Content-Range is right, and only the body is
        // left out.
        r = HttpResponse::json(200, req.method == "HEAD" ? QByteArray() : result->value(0, 0));
        const qint64 first = offset.value_or(0);
        r.headers.append(
            {"Content-Range", count > 0 ? QByteArray::number(first) + '-' + QByteArray::number(first + count - 1) + "/*"
                                        : QByteArray("*/*")});
        return r;
    }
    if (req.method == "POST") {
        // A plain insert is always 201. With a resolution it is 201 if at least one row was new,
        // and 200 if all rows were merged or skipped.
        const int status = count > 0 || prefer.resolution.isEmpty() ? 201 : 200;
        r = represent ? HttpResponse::json(status, result->value(0, 0)) : HttpResponse::empty(status);
    } else {
        // The row count plays no part here, so an update or delete that matched nothing still
        // answers 204, or 200 with "[]".
        r = represent ? HttpResponse::json(200, result->value(0, 0)) : HttpResponse::empty(204);
    }
    QByteArrayList applied;
    if (!prefer.resolution.isEmpty())
        applied << "resolution=" + prefer.resolution.toUtf8();
    // The return preference is echoed even when the client sent none, in which case it reads
    // "return=minimal". The resolution is named only if one was given.
    applied << "return=" + prefer.returning.toUtf8();
    r.headers.append({"Preference-Applied", applied.join(", ")});
    return r;
}
