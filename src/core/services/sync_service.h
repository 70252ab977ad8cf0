// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "services/maps_repo.h"
#include "services/sync_table.h"
#include "services/user_templates_repo.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class AuthService;
class RealtimeChannel;
class RealtimeConnection;
class SupabaseClient;
struct RowChange;

// Keeps this device's maps and templates and the signed-in user's backend
// rows in step. What changed here goes up until the server has taken it (the
// repositories' outboxes); everything else follows the server. Nothing is sent
// while nobody is signed in.
class SyncService : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY changed)
    Q_PROPERTY(QStringList unsent READ unsent NOTIFY changed)

public:
    enum class Status { Offline, Connecting, Syncing, Idle, Error };
    Q_ENUM(Status)

    // Installs the repositories' hooks, follows the auth-state events of the
    // auth service's client and starts the first reconnect.
    SyncService(AuthService &auth, std::vector<std::unique_ptr<SyncedTable>> tables, QObject *parent = nullptr);
    // The program's tables: maps and templates.
    SyncService(AuthService &auth, MapsRepo &maps, UserTemplatesRepo &templates, QObject *parent = nullptr);
    ~SyncService() override;

    Status status() const { return m_status; }
    // What went wrong, in a line; with errorDetail, the first reason below it
    // when the line counts what could not be sent.
    QString lastError() const { return m_lastError; }
    QString errorDetail() const { return m_errorDetail; }
    // What was changed here and is not yet on the server, by title.
    QStringList unsent() const;

    // True while no reconnect, pull or upload is running or waiting to run.
    bool isSettled() const { return !m_reconnecting && m_active == 0; }
    // True while a failure is waiting for its retry.
    bool retryPending() const { return m_retryTimer.isActive(); }
    // How long until that retry, in ms; -1 when none waits.
    int retryDueInMs() const { return m_retryTimer.remainingTime(); }

    // After a failure that may pass (no answer, a server error), the next
    // attempt waits first, then twice as long each time up to last (ms).
    void setRetryDelays(int firstMs, int lastMs);

signals:
    void changed();
    // Something the user is to know of, once: both devices changed one map.
    void told(const QString &text);

private:
    // What a queued reconnect is to do.
    enum class Wanted { Nothing, Pull, Reconnect };

    void requestReconnect(Wanted what);
    QCoro::Task<> runReconnects();
    QCoro::Task<> reconnect();
    QCoro::Task<> pullAgain();
    QCoro::Task<> pull();
    QCoro::Task<> closeChannels();
    QCoro::Task<> initialPull();
    void subscribeRealtime();
    void watchRejoin(RealtimeChannel *channel);

    QCoro::Task<> pullTable(SyncedTable &table, QString uid, std::function<bool()> current);
    RealtimeChannel *openChannel(SyncedTable &table, const QString &uid);
    QCoro::Task<> push(SyncedTable &table, QString id);
    QCoro::Task<bool> send(SyncedTable &table, QString id);
    QCoro::Task<bool> sendOnce(SyncedTable &table, QString id);
    QCoro::Task<> upload(SyncedTable &table, QString uid, QString id, quint64 change);
    QCoro::Task<> removeRemote(SyncedTable &table, QString uid, QString id, quint64 change);
    QCoro::Task<bool> mergeIn(SyncedTable &table, QString uid, std::any remote, QJsonObject row);
    QCoro::Task<QSet<QString>> removedIds(SyncedTable &table, QString uid);
    void takeChange(SyncedTable &table, RowChange change);
    QCoro::Task<> drainFeed(SyncedTable &table);
    QCoro::Task<> applyChange(SyncedTable &table, RowChange change);
    void reportUnreadable(SyncedTable &table, const QJsonObject &row, const QString &id, const QString &reason);

    // The status from what is going on and what failed; notifies.
    void refreshStatus();
    void sendWaiting();
    void setStatus(Status status, const QString &error = {}, const QString &detail = {});
    void scheduleRetry(qint64 serverAskedMs = -1);
    void forgetFailures();
    QString userId() const;
    SupabaseClient &client() const;

    AuthService &m_auth;
    // Every synced table, in the order a pull takes them.
    std::vector<std::unique_ptr<SyncedTable>> m_tables;
    Status m_status = Status::Offline;
    QString m_lastError;
    QString m_errorDetail;
    bool m_pullDone = false;
    bool m_kickQueued = false;
    QString m_connectedUser; // whom the last reconnect was for; null while signed out

    bool m_reconnecting = false;
    bool m_connecting = false;
    int m_active = 0;    // pulls and sends under way
    int m_pulls = 0;     // pulls under way
    QString m_pullError; // why the last pull failed; null once one succeeds
    QString m_notice;    // a failure told once (a change from the feed, an unreadable row)
    Wanted m_wanted = Wanted::Nothing;
    quint64 m_generation = 0; // counts the reconnects asked for

    QTimer m_retryTimer;
    QTimer m_unreadableFeedTimer;
    QPointer<RealtimeConnection> m_watchedFeed;
    int m_firstRetryMs = 1000;
    int m_lastRetryMs = 60'000;
    int m_nextRetryMs = 1000;
};

using SyncStatus = SyncService::Status;

// The tables this program keeps in step, each described once. A new synced
// table is one more descriptor here.
std::vector<std::unique_ptr<SyncedTable>> syncedTables(MapsRepo &maps, UserTemplatesRepo &templates);
