// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "backend/realtime.h"
#include "backend/supabase_session.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Opened when a session refresh ends. Those waiting for the refresh in flight
// hold it, so it outlives the client: a queued signal of the client itself
// would be lost with it, and the waiters with their coroutines.
class RefreshGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// The client of one Supabase project: e-mail code sign-in with a session
// that persists and renews itself, table queries over the REST API, and
// realtime row changes. Everything runs on the thread that made it.
//
// Failures raise CorvalaError carrying the server's message, or the
// transport's text; neither ever contains a token.
class SupabaseClient : public QObject {
    Q_OBJECT
public:
    // url and key: the project's URL and public API key, both empty when
    // this build has no backend. storageDir: where the session file lives.
    SupabaseClient(QString url, QString key, QString storageDir, QObject *parent = nullptr);
    ~SupabaseClient() override;

    bool isConfigured() const { return m_configured; }
    QString projectUrl() const { return m_url; }
    QString projectKey() const { return m_key; }
    // An http(s) address with a host, and a key: what a project needs.
    static bool isUsableProject(const QString &url, const QString &key);
    // Talks to another project from now on; only while nobody is signed in,
    // since a session belongs to the project that gave it. False, with
    // nothing changed, otherwise.
    bool setProject(QString url, QString key);

    // Restores the session an earlier run left, without network access, and
    // starts its renewal (at once when it is due) without waiting for it.
    void init();

    // ---- auth
    std::optional<BackendSession> session() const { return m_session; }
    AuthEvent latestEvent() const { return m_latest; }
    // The listener first receives the latest event, queued, then every later
    // one, for as long as context lives.
    void onAuthStateChange(QObject *context, std::function<void(AuthEvent)> listener);

    // Mails a one-time code; an address without an account gets one.
    QCoro::Task<> signInWithOtp(QString email);
    // Checks the code; success stores the session and emits SignedIn.
    QCoro::Task<> verifyOtp(QString email, QString code);
    // This device only. The session is gone and SignedOut emitted before the
    // server is told; a failure of that call is raised afterwards.
    QCoro::Task<> signOut();
    // Exchanges the refresh token for a new session now. Concurrent calls
    // share one request.
    QCoro::Task<> refreshSession();

    QString sessionFilePath() const;

    // ---- tables
    // Added to a row that could not be read whole.
    static constexpr QLatin1StringView kUnreadableColumn{"corvala:unreadable"};
    // The rows of a REST answer; raises CorvalaError when it is no list.
    static QJsonArray readRows(const QByteArray &body);

    struct Filter {
        QString column;
        QString value; // compared with eq
    };
    // One request: the server may cut the answer off at its row cap.
    QCoro::Task<QJsonArray> select(QString table, QString columns, QList<Filter> eq);
    // Every matching row, read in pages ordered by id; columns must include id.
    // A row the JSON reader cannot take comes as far as it can be read, with
    // kUnreadableColumn saying why.
    QCoro::Task<QJsonArray> selectAll(QString table, QString columns, QList<Filter> eq);
    // Inserts the row, or merges it into the row with the same id.
    QCoro::Task<> upsert(QString table, QJsonObject row);
    QCoro::Task<> remove(QString table, QList<Filter> eq);
    // Writes that take effect only on the row as the caller last saw it. Each
    // answers with the `returning` columns of the rows it wrote; an empty
    // list means the condition did not hold and nothing was written.
    // insertNew: only when no row has the id. updateWhere: the rows matching
    // every filter (an id and its version). removeWhere: likewise.
    QCoro::Task<QJsonArray> insertNew(QString table, QJsonObject row, QString returning);
    QCoro::Task<QJsonArray> updateWhere(QString table, QList<Filter> eq, QJsonObject changes, QString returning);
    QCoro::Task<QJsonArray> removeWhere(QString table, QList<Filter> eq, QString returning);

    // ---- realtime
    RealtimeChannel *channel(const QString &name);
    // Leaves the channel (waiting for the server's answer) and forgets it.
    QCoro::Task<> removeChannel(RealtimeChannel *channel);
    RealtimeConnection *realtime() const { return m_realtime; }

    // How long before expiry a session is renewed; a short-lived token is
    // renewed halfway through its life.
    static qint64 refreshLeadSecs(qint64 lifetimeSecs);
    // A Retry-After header's wait (seconds or an HTTP date, from now) in ms,
    // at most kMaxRetryAfterMs; -1 when it says nothing usable.
    static qint64 retryAfterMs(const QByteArray &header, const QDateTime &now);
    static constexpr qint64 kMaxRetryAfterMs = 10 * 60 * 1000;
    // The delays before a renewal whose answer was lost is asked again, at
    // once: within the server's reuse interval the spent token still counts.
    void setRefreshRetryDelays(QList<int> ms) { m_refreshRetryMs = std::move(ms); }

signals:
    void authStateChanged(AuthEvent event);

private:
    struct Response {
        int status = 0;
        QByteArray body;
        qint64 retryAfterMs = -1;
    };
    enum class Auth { Key, User };

    QUrl endpoint(const QString &path, const QString &query = {}) const;
    QNetworkRequest request(const QUrl &url, Auth auth, const QString &bearer = {}) const;
    // Sends and waits; raises on transport failure, returns any HTTP answer.
    QCoro::Task<Response> send(QByteArray method, QNetworkRequest req, QByteArray body);
    // A REST call as the current user, renewing an expired session first
    // and once more when the server refuses the token (401).
    QCoro::Task<Response> rest(QByteArray method, QString table, QString query, QByteArray body,
                               QList<QPair<QByteArray, QByteArray>> headers);
    QCoro::Task<QJsonArray> fetchRows(QString table, QString query);
    QCoro::Task<> doRefresh();
    // The server's words for a failed answer.
    QString describe(const Response &r) const;
    [[noreturn]] void raise(const Response &r) const;
    void requireConfigured() const;

    void setSession(std::optional<BackendSession> s, AuthEvent event);
    void persist();
    // No sooner than atLeastMs when that is given.
    void scheduleRefresh(qint64 atLeastMs = -1);

    QString m_url;
    QString m_key;
    QString m_storageDir;
    bool m_configured = false;
    QNetworkAccessManager *m_net;
    RealtimeConnection *m_realtime = nullptr;

    std::optional<BackendSession> m_session;
    AuthEvent m_latest = AuthEvent::InitialSession;
    QTimer m_refreshTimer;
    bool m_refreshing = false;
    int m_refreshFailures = 0;
    std::optional<QString> m_refreshError; // outcome of the last shared refresh
    QList<int> m_refreshRetryMs{200, 400, 800, 1600};
    std::shared_ptr<RefreshGate> m_refreshGate = std::make_shared<RefreshGate>();
};
