// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "services/maps_repo.h"
#include "services/sync_table.h"
#include "services/user_templates_repo.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <functional>

class AuthService;
class RealtimeChannel;
class SupabaseClient;
struct RowChange;

// Keeps this device's maps and templates and the signed-in user's backend
// rows in step. Nothing is sent while nobody is signed in.
class SyncService : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)

public:
    enum class Status { Offline, Connecting, Syncing, Idle, Error };
    Q_ENUM(Status)

    // Installs the repositories' hooks, follows the auth-state events of the
    // auth service's client and starts the first reconnect.
    SyncService(AuthService &auth, MapsRepo &maps, UserTemplatesRepo &templates, QObject *parent = nullptr);
    ~SyncService() override;

    Status status() const { return m_status; }
    QString lastError() const { return m_lastError; }

    // True while no reconnect or pull is running or waiting to run.
    bool isSettled() const { return !m_reconnecting; }

signals:
    void changed();

private:
    // What a queued reconnect is to do.
    enum class Wanted { Nothing, Pull, Reconnect };

    void _requestReconnect(Wanted what);
    QCoro::Task<> _runReconnects();
    QCoro::Task<> _reconnect();
    QCoro::Task<> _pullAgain();
    QCoro::Task<> _pull(bool thenSubscribe);
    QCoro::Task<> _disconnect();
    QCoro::Task<> _initialPull();
    void _subscribeRealtime();
    void _watchRejoin(RealtimeChannel *channel);

    template <typename Record>
    void _installHooks(SyncTable<Record> &table);
    template <typename Record>
    QCoro::Task<> _pullTable(SyncTable<Record> &table, QString uid, std::function<bool()> current);
    template <typename Record>
    RealtimeChannel *_openChannel(SyncTable<Record> &table, const QString &uid);
    template <typename Record>
    QCoro::Task<> _push(SyncTable<Record> &table, std::shared_ptr<Record> record);
    template <typename Record>
    QCoro::Task<> _upload(SyncTable<Record> &table, std::shared_ptr<Record> record);
    template <typename Record>
    QCoro::Task<> _onChange(SyncTable<Record> &table, RowChange change);
    QCoro::Task<> _upsertRow(QString table, QJsonObject row);
    QCoro::Task<> _deleteRemote(QString table, QString id);

    void _setStatus(Status status, const QString &error = {});
    void _endStep(const QString &failure);
    QString _userId() const;
    SupabaseClient &_sb() const;

    AuthService &m_auth;
    SyncTable<Corvala> m_mapsTable;
    SyncTable<UserTemplate> m_templatesTable;
    Status m_status = Status::Offline;
    QString m_lastError;
    QPointer<RealtimeChannel> m_mapsChannel;
    QPointer<RealtimeChannel> m_templatesChannel;
    bool m_pullDone = false;

    bool m_reconnecting = false;
    Wanted m_wanted = Wanted::Nothing;
    quint64 m_generation = 0; // counts the reconnects asked for
};

using SyncStatus = SyncService::Status;
