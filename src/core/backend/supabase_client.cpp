// SPDX-License-Identifier: Apache-2.0

#include "backend/supabase_client.h"

#include "corvala_config.h"
#include "util/corvala_error.h"
#include "util/data_file.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <sys/stat.h>

namespace {

// Only marked for translation here; requireConfigured translates it at the moment it throws, so
// the text follows whichever translator is installed by then.
const char *const notConfigured =
    QT_TRANSLATE_NOOP("SupabaseClient", "Synkronisering är inte konfigurerad i den här versionen av Corvala.");
// Qt aborts a request when no bytes move for this long, so a coroutine awaiting a reply is not
// held up forever by a silent server.
constexpr int transferTimeoutMs = 30'000;
// A hosted project's default cap on the rows of one read.
constexpr int pageRows = 1000;

qint64 nowSecs() { return QDateTime::currentSecsSinceEpoch(); }

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Query values are encoded whole: the REST server reads '+' as a space, and
// '&', '=', '#', '%' would change what the query says.
QString enc(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

// Joins the filters with '&', which the server reads as "and". Column user_id with value a&b
// becomes user_id=eq.a%26b. An empty list gives an empty string.
QString filterQuery(const QList<SupabaseClient::Filter> &eq) {
    QStringList parts;
    for (const auto &f : eq)
        parts << enc(f.column) + u'=' + enc(QStringLiteral("eq.") + f.value);
    return parts.join(u'&');
}

QString selectQuery(QString columns, const QList<SupabaseClient::Filter> &eq) {
    // The list may be written with spaces for readability, but they would reach the server as part
    // of the names: "id, name" is sent as select=id%2Cname.
    columns.remove(u' ');
    QString query = QStringLiteral("select=") + enc(columns);
    if (!eq.isEmpty())
        query += u'&' + filterQuery(eq);
    return query;
}

} // namespace

SupabaseClient::SupabaseClient(QString url, QString key, QString storageDir, QObject *parent)
    : QObject(parent), m_storageDir(std::move(storageDir)), m_net(new QNetworkAccessManager(this)) {
    setProject(std::move(url), std::move(key));
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        auto run = [](QPointer<SupabaseClient> self) -> QCoro::Task<> {
            try {
                co_await self->refreshSession();
            } catch (const CorvalaError &e) {
                // Already reported: retried later, or signed out.
                qCDebug(lcSync) << "renewing the session failed:" << e.message();
            }
        };
        startDetached(run(this));
    });
}

SupabaseClient::~SupabaseClient() {
    // The refresh in flight ends without a word once the client is gone, so
    // those waiting for it are released here.
    if (m_refreshing)
        emit m_refreshGate->opened();
}

QString SupabaseClient::sessionFilePath() const { return QDir(m_storageDir).filePath(QStringLiteral("session.json")); }

// At most 60 seconds, at least 1, otherwise half the lifetime: 3600 gives 60, 40 gives 20, 1 gives
// 1. An unknown lifetime (zero or negative) counts as an hour.
qint64 SupabaseClient::refreshLeadSecs(qint64 lifetimeSecs) {
    if (lifetimeSecs <= 0)
        lifetimeSecs = 3600;
    return qMin<qint64>(60, qMax<qint64>(1, lifetimeSecs / 2));
}

namespace {

// Trailing slashes must go because endpoint() appends paths that begin with one.
QString trimmedUrl(QString url) {
    url = url.trimmed();
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace

bool SupabaseClient::isUsableProject(const QString &url, const QString &key) {
    const QUrl parsed(trimmedUrl(url), QUrl::StrictMode);
    return !key.trimmed().isEmpty() && parsed.isValid()
           && (parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http"))
           && !parsed.host().isEmpty();
}

bool SupabaseClient::setProject(QString url, QString key) {
    // Open channels block the switch as a session does, since they are bound to the current
    // project's socket.
    if (m_session || (m_realtime && !m_realtime->channels().isEmpty()))
        return false;
    // Normalised before the comparison below, so the same project written with a trailing slash or
    // stray spaces does not cost the realtime connection.
    url = trimmedUrl(std::move(url));
    key = key.trimmed();
    if (m_realtime && (url != m_url || key != m_key)) {
        // Its socket belongs to the old project.
        m_realtime->deleteLater();
        // Cleared at once although the object is deleted later, so that the next channel() call
        // builds a connection to the new project.
        m_realtime = nullptr;
    }
    m_url = std::move(url);
    m_key = std::move(key);
    m_configured = isUsableProject(m_url, m_key);
    return true;
}

void SupabaseClient::requireConfigured() const {
    if (!m_configured)
        throw CorvalaError(QCoreApplication::translate("SupabaseClient", notConfigured));
}

void SupabaseClient::init() {
    if (!m_configured)
        return;
    // Only a regular file of a session's size: a pipe or a device in its
    // place must not hold up start-up.
    const auto text = readDataFile(sessionFilePath(), 1024 * 1024);
    if (!text)
        return;
    // Whatever loosened it, the file holds secrets.
    QFile::setPermissions(sessionFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto doc = QJsonDocument::fromJson(*text);
    // Text that is not a JSON object arrives here as an empty object, so damaged files and
    // incomplete sessions take the same way out.
    auto s = BackendSession::fromJson(doc.object(), nowSecs());
    if (!s)
        return; // unreadable: ignored, and replaced by the next sign-in
    // Set directly instead of through setSession, which would write the file just read back to
    // disk and emit a change. Listeners learn of the restored session through the first call
    // onAuthStateChange queues for them.
    m_session = std::move(s);
    m_latest = AuthEvent::InitialSession;
    if (m_realtime)
        m_realtime->setAccessToken(m_session->accessToken);
    scheduleRefresh();
}

void SupabaseClient::onAuthStateChange(QObject *context, std::function<void(AuthEvent)> listener) {
    QPointer<SupabaseClient> self(this);
    // The first call and the connection happen in one queued step. An event emitted before that
    // step shows up as the latest one and is not delivered a second time. If context dies first,
    // Qt drops the step.
    QMetaObject::invokeMethod(
        context,
        [self, context, listener] {
            if (!self)
                return;
            listener(self->m_latest);
            connect(self, &SupabaseClient::authStateChanged, context, listener, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// The path for sign-in, renewal and sign-out. File, realtime token and timer are brought up to
// date before the signal, so listeners find the client in its new state. Callers with a fresh
// session must reset m_refreshFailures first, or scheduleRefresh picks a back-off delay instead of
// the expiry.
void SupabaseClient::setSession(std::optional<BackendSession> s, AuthEvent event) {
    m_session = std::move(s);
    m_latest = event;
    if (!m_session)
        m_refreshFailures = 0;
    persist();
    if (m_realtime)
        m_realtime->setAccessToken(m_session ? m_session->accessToken : QString());
    scheduleRefresh();
    emit authStateChanged(event);
}

void SupabaseClient::persist() {
    const QString path = sessionFilePath();
    if (!m_session) {
        QFile::remove(path);
        return;
    }
    QDir().mkpath(m_storageDir);
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so an
    // interrupted write leaves the previous session file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return; // the session still works for this run
    // Before anything is written: only the user may read the tokens.
    ::fchmod(f.handle(), S_IRUSR | S_IWUSR);
    f.write(compact(m_session->raw));
    f.commit();
}

void SupabaseClient::scheduleRefresh(qint64 atLeastMs) {
    m_refreshTimer.stop();
    if (!m_session)
        return;
    qint64 delayMs;
    if (m_refreshFailures > 0) {
        // Offline or the server is failing: try again, less and less often.
        delayMs = qMin<qint64>(30'000, 1000LL << qMin(m_refreshFailures - 1, 5));
    } else {
        const qint64 lifetime = m_session->expiresIn > 0 ? m_session->expiresIn : m_session->expiresAt - nowSecs();
        const qint64 due = (m_session->expiresAt - refreshLeadSecs(lifetime)) * 1000;
        delayMs = due - QDateTime::currentMSecsSinceEpoch();
    }
    m_refreshTimer.start(int(qBound<qint64>(qMax<qint64>(0, atLeastMs), delayMs, 24LL * 3600 * 1000)));
}

QUrl SupabaseClient::endpoint(const QString &path, const QString &query) const {
    QUrl url(m_url + path);
    // The query comes already percent-encoded, so it is parsed strictly instead of being repaired.
    if (!query.isEmpty())
        url.setQuery(query, QUrl::StrictMode);
    return url;
}

QNetworkRequest SupabaseClient::request(const QUrl &url, Auth auth, const QString &bearer) const {
    QNetworkRequest req(url);
    req.setRawHeader("apikey", m_key.toUtf8());
    QString token = bearer;
    // An explicit bearer wins; signOut relies on that, having cleared the session already.
    // Auth::User without a session falls back to the project key, which makes the request an
    // anonymous one.
    if (token.isEmpty())
        token = auth == Auth::User && m_session ? m_session->accessToken : m_key;
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setRawHeader("X-Client-Info", "corvala/" CORVALA_VERSION);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setTransferTimeout(transferTimeoutMs);
    return req;
}

QCoro::Task<SupabaseClient::Response> SupabaseClient::send(QByteArray method, QNetworkRequest req, QByteArray body) {
    QNetworkReply *reply = method == "GET" ? m_net->get(req) : m_net->sendCustomRequest(req, method, body);
    co_await reply;
    Response r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    if (r.status == 429 || r.status == 503)
        r.retryAfterMs = retryAfterMs(reply->rawHeader("Retry-After"), QDateTime::currentDateTimeUtc());
    const QString transportError = reply->errorString();
    reply->deleteLater();
    if (r.status == 0)
        throw BackendError(transportError, 0);
    co_return r;
}

qint64 SupabaseClient::retryAfterMs(const QByteArray &header, const QDateTime &now) {
    const QByteArray text = header.trimmed();
    if (text.isEmpty())
        return -1;
    bool isNumber = false;
    const qint64 secs = text.toLongLong(&isNumber);
    qint64 ms = -1;
    if (isNumber) {
        ms = secs < 0 ? -1 : qMin(secs, kMaxRetryAfterMs / 1000) * 1000;
    } else {
        // An HTTP date ends in "GMT", which Qt's RFC 2822 reader does not take.
        QString date = QString::fromLatin1(text);
        if (date.endsWith(QLatin1String(" GMT")) || date.endsWith(QLatin1String(" UTC")))
            date = date.chopped(3) + QLatin1String("+0000");
        const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
        if (at.isValid())
            ms = qMax<qint64>(0, now.msecsTo(at));
    }
    return ms < 0 ? -1 : qMin(ms, kMaxRetryAfterMs);
}

QString SupabaseClient::describe(const Response &r) const {
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    for (const char *field : {"msg", "message", "error_description", "error"}) {
        const QJsonValue v = o.value(QLatin1String(field));
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    }
    return QCoreApplication::translate("SupabaseClient", "Servern svarade med HTTP-status %1.").arg(r.status);
}

void SupabaseClient::raise(const Response &r) const { throw BackendError(describe(r), r.status, r.retryAfterMs); }

// Leaves the session untouched; signing in is completed by verifyOtp with the mailed code.
QCoro::Task<> SupabaseClient::signInWithOtp(QString email) {
    requireConfigured();
    const QJsonObject body{{"email", email}, {"create_user", true}};
    QNetworkRequest req = request(endpoint(QStringLiteral("/auth/v1/otp")), Auth::Key);
    req.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    const Response r = co_await send("POST", req, compact(body));
    // Integer division accepts the whole 2xx range: 204 / 100 is 2, 302 / 100 is 3.
    if (r.status / 100 != 2)
        raise(r);
}

QCoro::Task<> SupabaseClient::verifyOtp(QString email, QString code) {
    requireConfigured();
    const QJsonObject body{{"email", email}, {"token", code}, {"type", "email"}};
    QNetworkRequest req = request(endpoint(QStringLiteral("/auth/v1/verify")), Auth::Key);
    req.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    QPointer<SupabaseClient> self(this);
    const Response r = co_await send("POST", req, compact(body));
    // The client may have been destroyed during the wait, so this comes before any member is used.
    if (!self)
        co_return;
    if (r.status / 100 != 2)
        raise(r);
    auto s = BackendSession::fromJson(QJsonDocument::fromJson(r.body).object(), nowSecs());
    if (!s)
        throw CorvalaError(
            QCoreApplication::translate("SupabaseClient", "Servern svarade med en ofullständig inloggning."));
    // Failures of an earlier session must not put this one on the back-off schedule when
    // setSession starts the timer.
    m_refreshFailures = 0;
    setSession(std::move(s), AuthEvent::SignedIn);
}

QCoro::Task<> SupabaseClient::signOut() {
    if (!m_session)
        co_return;
    // Copied first, because setSession clears the session and the logout request still has to name
    // the token to end.
    const QString accessToken = m_session->accessToken;
    setSession(std::nullopt, AuthEvent::SignedOut);
    if (!m_configured)
        co_return;
    QNetworkRequest req =
        request(endpoint(QStringLiteral("/auth/v1/logout"), QStringLiteral("scope=local")), Auth::User, accessToken);
    req.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    const Response r = co_await send("POST", req, {});
    // A token the server no longer knows is as signed out as it gets.
    if (r.status / 100 != 2 && r.status != 401 && r.status != 403 && r.status != 404)
        raise(r);
}

// The first caller performs the refresh; callers arriving meanwhile wait at the gate and share its
// outcome, so the refresh token is sent once. It can also return normally when the session was
// ended or replaced during the request, so callers must look at m_session again.
QCoro::Task<> SupabaseClient::refreshSession() {
    requireConfigured();
    if (!m_session)
        throw CorvalaError(QCoreApplication::translate("SupabaseClient", "Ingen inloggning att förnya."));
    QPointer<SupabaseClient> self(this);
    if (m_refreshing) {
        // This copy keeps the gate alive through the wait even if the client is destroyed, whose
        // destructor then opens it.
        const std::shared_ptr<RefreshGate> gate = m_refreshGate;
        co_await qCoro(gate.get(), &RefreshGate::opened);
        if (!self)
            throw CorvalaError(QCoreApplication::translate("SupabaseClient", "Anslutningen stängdes."));
        if (m_refreshError)
            throw CorvalaError(*m_refreshError);
        co_return;
    }
    m_refreshing = true;
    m_refreshError.reset();
    auto refreshing = doRefresh();
    try {
        co_await refreshing;
    } catch (const CorvalaError &e) {
        // Kept as a message so that the waiters and this caller can each throw an error of their
        // own from it.
        if (self)
            m_refreshError = e.message();
    }
    if (!self)
        co_return;
    // Cleared before the gate opens, so a waiter that asks again starts a new refresh instead of
    // waiting for one that has ended.
    m_refreshing = false;
    emit m_refreshGate->opened();
    if (m_refreshError)
        throw CorvalaError(*m_refreshError);
}

namespace {

// The server has looked at the refresh token and will never take it: only
// this ends the session. Any other failure may pass.
bool refusesForGood(int status, const QByteArray &body) {
    if (status != 400 && status != 401)
        return false;
    static const QStringList codes{QStringLiteral("refresh_token_not_found"),
                                   QStringLiteral("refresh_token_already_used"),
                                   QStringLiteral("session_expired"),
                                   QStringLiteral("session_not_found"),
                                   QStringLiteral("user_banned"),
                                   QStringLiteral("invalid_grant")};
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    for (const char *field : {"error_code", "error"})
        if (codes.contains(o.value(QLatin1String(field)).toString()))
            return true;
    for (const char *field : {"msg", "message", "error_description"})
        if (o.value(QLatin1String(field)).toString().startsWith(QLatin1String("Invalid Refresh Token")))
            return true;
    return false;
}

} // namespace

// The server spends the refresh token before it answers, so an answer lost on
// the way (no connection, a cut body, a server error) is asked for again soon,
// within the server's reuse interval, and then later and later; the session
// ends only when the server refuses the token.
QCoro::Task<> SupabaseClient::doRefresh() {
    const QString refreshToken = m_session->refreshToken;
    QPointer<SupabaseClient> self(this);
    // Signed out, or in anew, while a request was on its way.
    auto superseded = [&] { return !self || !m_session || m_session->refreshToken != refreshToken; };
    QNetworkRequest req =
        request(endpoint(QStringLiteral("/auth/v1/token"), QStringLiteral("grant_type=refresh_token")), Auth::Key);
    req.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    const QByteArray body = compact(QJsonObject{{QStringLiteral("refresh_token"), refreshToken}});
    for (int attempt = 0;; ++attempt) {
        Response r;
        QString lost;
        try {
            r = co_await send("POST", req, body);
        } catch (const CorvalaError &e) {
            lost = e.message();
        }
        if (superseded())
            co_return;
        if (lost.isNull()) {
            if (r.status == 200) {
                if (auto s = BackendSession::fromJson(QJsonDocument::fromJson(r.body).object(), nowSecs())) {
                    m_refreshFailures = 0;
                    setSession(std::move(s), AuthEvent::TokenRefreshed);
                    co_return;
                }
                lost = QCoreApplication::translate("SupabaseClient", "Servern svarade med en ofullständig inloggning.");
            } else if (refusesForGood(r.status, r.body)) {
                setSession(std::nullopt, AuthEvent::SignedOut);
                raise(r);
            } else {
                lost = describe(r);
            }
        }
        // A server that asked for a pause gets it from the timer.
        if (attempt < m_refreshRetryMs.size() && r.retryAfterMs < 0) {
            qCDebug(lcSync) << "a renewal got no usable answer, asking again:" << lost;
            co_await QCoro::sleepFor(std::chrono::milliseconds(m_refreshRetryMs[attempt]));
            if (superseded())
                co_return;
            continue;
        }
        ++m_refreshFailures;
        scheduleRefresh(r.retryAfterMs);
        throw BackendError(lost, r.status, r.retryAfterMs);
    }
}

QCoro::Task<SupabaseClient::Response> SupabaseClient::rest(QByteArray method, QString table, QString query,
                                                           QByteArray body,
                                                           QList<QPair<QByteArray, QByteArray>> headers) {
    requireConfigured();
    QPointer<SupabaseClient> self(this);
    const bool asUser = m_session.has_value();
    auto renew = [this]() -> QCoro::Task<> {
        try {
            co_await refreshSession();
        } catch (const CorvalaError &e) {
            // The request goes with the old session and says what the server thinks of it.
            qCDebug(lcSync) << "renewing the session before a request failed:" << e.message();
        }
    };
    if (asUser && m_session->expiresAt <= nowSecs() + 5) {
        auto renewing = renew();
        co_await renewing;
    }
    for (int attempt = 0;; ++attempt) {
        if (!self)
            co_return Response{};
        if (asUser && !m_session)
            throw CorvalaError(
                QCoreApplication::translate("SupabaseClient", "Inloggningen har upphört; logga in igen."));
        QNetworkRequest req = request(endpoint(QStringLiteral("/rest/v1/") + table, query), Auth::User);
        for (const auto &[k, v] : headers)
            req.setRawHeader(k, v);
        const Response r = co_await send(method, req, body);
        // Whatever the server's words: a token it no longer takes (expired,
        // or signed with a rotated key) is renewed once.
        if (attempt == 0 && asUser && r.status == 401) {
            auto renewing = renew();
            co_await renewing;
            continue;
        }
        co_return r;
    }
}

namespace {

// The top-level parts of the JSON array or object that starts at text[0]:
// elements, or "key": value members, as they stand in the text. Nothing is
// checked but strings and brackets; each part is parsed on its own later.
QList<QByteArrayView> topLevelParts(QByteArrayView text) {
    QList<QByteArrayView> parts;
    qsizetype depth = 0;
    qsizetype start = 1;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (--depth == 0) {
                const QByteArrayView last = text.sliced(start, i - start).trimmed();
                if (!last.isEmpty())
                    parts.append(last);
                break;
            }
        } else if (c == ',' && depth == 1) {
            parts.append(text.sliced(start, i - start).trimmed());
            start = i + 1;
        }
    }
    return parts;
}

// A row that Qt's reader refuses (a number beyond a double, nesting deeper
// than it goes) is read column by column: what can be read is kept, so that
// the row can still be named, and the rest is said in kUnreadableColumn.
QJsonObject partialRow(QByteArrayView text) {
    QJsonObject row;
    QString reason;
    for (const QByteArrayView member : topLevelParts(text)) {
        QJsonParseError error;
        const QJsonObject one =
            QJsonDocument::fromJson(QByteArray("{") + member.toByteArray() + QByteArray("}"), &error).object();
        if (error.error == QJsonParseError::NoError && one.size() == 1) {
            row.insert(one.begin().key(), one.begin().value());
            continue;
        }
        if (reason.isEmpty()) {
            // Column names hold no colon.
            const qsizetype colon = member.indexOf(':');
            const QByteArray key = member.first(colon < 0 ? 0 : colon).toByteArray();
            const QString column = QJsonDocument::fromJson("[" + key + "]").array().first().toString();
            reason = QCoreApplication::translate("SupabaseClient", "kolumnen \"%1\" går inte att läsa (%2)")
                         .arg(column, error.errorString());
        }
    }
    if (reason.isEmpty())
        reason = QCoreApplication::translate("SupabaseClient", "raden är ingen giltig JSON");
    row.insert(SupabaseClient::kUnreadableColumn, reason);
    return row;
}

} // namespace

// One row the reader cannot take must not cost the others: a list that does
// not read as a whole is read row by row.
QJsonArray SupabaseClient::readRows(const QByteArray &body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (doc.isArray())
        return doc.array();
    const QByteArrayView text = QByteArrayView(body).trimmed();
    if (error.error == QJsonParseError::NoError || !text.startsWith('[') || !text.endsWith(']'))
        throw CorvalaError(
            QCoreApplication::translate("SupabaseClient", "Servern svarade inte med en lista av rader."));
    QJsonArray rows;
    for (const QByteArrayView part : topLevelParts(text)) {
        const QJsonDocument one = QJsonDocument::fromJson("[" + part.toByteArray() + "]");
        if (one.isArray() && one.array().size() == 1 && one.array().first().isObject())
            rows.append(one.array().first());
        else if (part.startsWith('{'))
            rows.append(partialRow(part));
        else
            throw CorvalaError(
                QCoreApplication::translate("SupabaseClient", "Servern svarade inte med en lista av rader."));
    }
    return rows;
}

QCoro::Task<QJsonArray> SupabaseClient::fetchRows(QString table, QString query) {
    const Response r = co_await rest("GET", table, query, {}, {});
    if (r.status != 200)
        raise(r);
    co_return readRows(r.body);
}

QCoro::Task<QJsonArray> SupabaseClient::select(QString table, QString columns, QList<Filter> eq) {
    auto fetching = fetchRows(table, selectQuery(columns, eq));
    co_return co_await fetching;
}

// Keyset pages: each starts after the last id of the one before, so rows
// added or removed meanwhile shift nothing, as they would under offsets. The
// project's owner may cap reads below the page asked for, so only an empty
// page ends the reading.
QCoro::Task<QJsonArray> SupabaseClient::selectAll(QString table, QString columns, QList<Filter> eq) {
    // With 2300 matching rows and no lower cap, the pages hold 1000, 1000, 300 and 0 rows, so four
    // requests are made.
    const QString base = selectQuery(columns, eq) + QStringLiteral("&order=id.asc&limit=%1").arg(pageRows);
    QJsonArray all;
    std::optional<QString> after;
    for (;;) {
        // The filters in the base query stay in force on each page; only the lower bound on id
        // moves.
        const QString query = after ? base + QStringLiteral("&id=") + enc(QStringLiteral("gt.") + *after) : base;
        const QJsonArray page = co_await fetchRows(table, query);
        if (page.isEmpty())
            co_return all;
        // Must be a string: rows without an id column, or with a numeric one, end in the error
        // below.
        const QJsonValue last = page.last().toObject().value(QLatin1String("id"));
        // A page that does not move on would be asked for again forever.
        if (!last.isString() || (after && last.toString() == *after))
            throw CorvalaError(
                QCoreApplication::translate("SupabaseClient", "Servern svarade med rader utan ordning efter \"id\"."));
        after = last.toString();
        for (const QJsonValue &row : page)
            all.append(row);
    }
}

QCoro::Task<> SupabaseClient::upsert(QString table, QJsonObject row) {
    // merge-duplicates, together with on_conflict=id, turns a clash on id into an update;
    // return=minimal spares sending the row back.
    const QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "resolution=merge-duplicates,return=minimal"}};
    const Response r = co_await rest("POST", table, QStringLiteral("on_conflict=id"), compact(row), headers);
    if (r.status / 100 != 2)
        raise(r);
}

QCoro::Task<> SupabaseClient::remove(QString table, QList<Filter> eq) {
    const QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "return=minimal"}};
    const Response r = co_await rest("DELETE", table, filterQuery(eq), {}, headers);
    if (r.status / 100 != 2)
        raise(r);
}

// Prefer return=representation with a select: the server answers with the
// columns asked for of the rows written, and only those rows, so that an
// unmet condition (ignore-duplicates, or a filter on the version) comes back
// as an empty list rather than an error.
namespace {
const QList<QPair<QByteArray, QByteArray>> kReturnRows{{"Prefer", "return=representation"}};
}

QCoro::Task<QJsonArray> SupabaseClient::insertNew(QString table, QJsonObject row, QString returning) {
    const QList<QPair<QByteArray, QByteArray>> headers{{"Prefer", "resolution=ignore-duplicates,return=representation"}};
    const QString query = QStringLiteral("on_conflict=id&") + selectQuery(returning, {});
    const Response r = co_await rest("POST", table, query, compact(row), headers);
    if (r.status / 100 != 2)
        raise(r);
    co_return readRows(r.body);
}

QCoro::Task<QJsonArray> SupabaseClient::updateWhere(QString table, QList<Filter> eq, QJsonObject changes,
                                                    QString returning) {
    const Response r = co_await rest("PATCH", table, selectQuery(returning, eq), compact(changes), kReturnRows);
    if (r.status / 100 != 2)
        raise(r);
    co_return readRows(r.body);
}

QCoro::Task<QJsonArray> SupabaseClient::removeWhere(QString table, QList<Filter> eq, QString returning) {
    const Response r = co_await rest("DELETE", table, selectQuery(returning, eq), {}, kReturnRows);
    if (r.status / 100 != 2)
        raise(r);
    co_return readRows(r.body);
}

// The connection is made on first use and then shared by later channels.
RealtimeChannel *SupabaseClient::channel(const QString &name) {
    requireConfigured();
    if (!m_realtime) {
        m_realtime = new RealtimeConnection(QUrl(m_url), m_key, this);
        // setSession passes tokens only to a connection that exists, so a new one must be given
        // the current token before its channels join.
        m_realtime->setAccessToken(m_session ? m_session->accessToken : QString());
    }
    return m_realtime->channel(name);
}

QCoro::Task<> SupabaseClient::removeChannel(RealtimeChannel *channel) {
    // A null channel, or a client that never opened a connection, makes this a no-op.
    if (m_realtime && channel) {
        auto removing = m_realtime->removeChannel(channel);
        co_await removing;
    }
}
