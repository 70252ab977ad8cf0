// SPDX-License-Identifier: Apache-2.0

#include "sync_service.h"

#include "backend/supabase_client.h"
#include "services/auth_service.h"
#include "services/sync_rows.h"
#include "util/corvala_error.h"
#include "util/start_detached.h"

#include <array>

namespace {

// A pull that a newer reconnect has made pointless; it stops quietly.
struct Superseded {};

const QString kUserId = QStringLiteral("user_id");
const SaveOptions kSilent{.silent = true};

// The two tables, each described once; everything below serves both.
SyncTable<Corvala> mapsTable(MapsRepo &repo) {
    return {.name = QStringLiteral("maps"),
            .columns = QStringLiteral("id, title, data, updated_at"),
            .channelPrefix = QStringLiteral("public:maps:user="),
            .repo = repo,
            .fromRow = &SyncRows::mapFromRow,
            .toRow = &SyncRows::mapRow,
            .readChangeFirst = false};
}

SyncTable<UserTemplate> templatesTable(UserTemplatesRepo &repo) {
    return {.name = QStringLiteral("user_templates"),
            .columns = QStringLiteral("id, name, description, snapshot, updated_at"),
            .channelPrefix = QStringLiteral("public:templates:user="),
            .repo = repo,
            .fromRow = &SyncRows::templateFromRow,
            .toRow = &SyncRows::templateRow,
            .readChangeFirst = true};
}

// The failure's own text, as the client or the runtime gives it.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CorvalaError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Okänt fel");
}

} // namespace

SyncService::SyncService(AuthService &auth, MapsRepo &maps, UserTemplatesRepo &templates, QObject *parent)
    : QObject(parent), m_auth(auth), m_mapsTable(mapsTable(maps)), m_templatesTable(templatesTable(templates)) {
    _installHooks(m_mapsTable);
    _installHooks(m_templatesTable);
    _sb().onAuthStateChange(this, [this](AuthEvent) { _requestReconnect(Wanted::Reconnect); });
    _requestReconnect(Wanted::Reconnect);
}

SyncService::~SyncService() {
    const auto removeHooks = [](auto &table) {
        table.repo.onSaved = nullptr;
        table.repo.onDeleted = nullptr;
    };
    removeHooks(m_mapsTable);
    removeHooks(m_templatesTable);
}

template <typename Record>
void SyncService::_installHooks(SyncTable<Record> &table) {
    table.repo.onSaved = [this, &table](std::shared_ptr<Record> record) { return _push(table, std::move(record)); };
    table.repo.onDeleted = [this, &table](QString id) { return _deleteRemote(table.name, std::move(id)); };
}

SupabaseClient &SyncService::_sb() const { return m_auth.client(); }

QString SyncService::_userId() const {
    const auto user = m_auth.user();
    if (!user)
        throw CorvalaError(QStringLiteral("Ingen användare är inloggad."));
    return user->id;
}

void SyncService::_setStatus(Status status, const QString &error) {
    m_status = status;
    m_lastError = error;
    emit changed();
}

// How a pull or an upload ends: idle, or the error with its text.
void SyncService::_endStep(const QString &failure) {
    if (failure.isNull())
        _setStatus(Status::Idle);
    else
        _setStatus(Status::Error, failure);
}

// ---- reconnects -----------------------------------------------------------

// Auth-state events can follow each other faster than a pull ends. Requests
// are run one at a time, and those that arrive meanwhile are merged into one
// more run, so at most one channel per table is ever open and the status is
// the one the last run leaves.
void SyncService::_requestReconnect(Wanted what) {
    if (what == Wanted::Reconnect)
        ++m_generation;
    if (what > m_wanted)
        m_wanted = what;
    if (m_reconnecting)
        return;
    startDetached(_runReconnects());
}

QCoro::Task<> SyncService::_runReconnects() {
    QPointer<SyncService> self(this);
    m_reconnecting = true;
    while (m_wanted != Wanted::Nothing) {
        const Wanted what = m_wanted;
        m_wanted = Wanted::Nothing;
        if (what == Wanted::Reconnect)
            co_await _reconnect();
        else
            co_await _pullAgain();
        if (!self)
            co_return;
    }
    m_reconnecting = false;
}

QCoro::Task<> SyncService::_reconnect() {
    QPointer<SyncService> self(this);
    co_await _disconnect();
    if (!self)
        co_return;
    if (!m_auth.isLoggedIn()) {
        m_pullDone = false;
        _setStatus(Status::Offline);
        co_return;
    }
    _setStatus(Status::Connecting);
    co_await _pull(true);
}

// After the realtime connection came back: what the other devices changed
// while it was down arrived on no channel, so it is fetched. The channels
// stay open; a change delivered during the pull is merged by the same rule.
QCoro::Task<> SyncService::_pullAgain() {
    if (!m_auth.isLoggedIn() || !m_mapsChannel)
        co_return;
    co_await _pull(false);
}

// A pull that a newer reconnect has superseded leaves the status to that one.
QCoro::Task<> SyncService::_pull(bool thenSubscribe) {
    QPointer<SyncService> self(this);
    QString failure;
    bool superseded = false;
    try {
        co_await _initialPull();
        if (!self)
            co_return;
        if (thenSubscribe)
            _subscribeRealtime();
    } catch (const Superseded &) {
        superseded = true;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || superseded)
        co_return;
    _endStep(failure);
}

QCoro::Task<> SyncService::_disconnect() {
    QPointer<SyncService> self(this);
    const std::array<QPointer<RealtimeChannel> *, 2> channels{&m_mapsChannel, &m_templatesChannel};
    for (QPointer<RealtimeChannel> *open : channels) {
        if (!*open)
            continue;
        RealtimeChannel *ch = *open;
        *open = nullptr;
        co_await _sb().removeChannel(ch);
        if (!self)
            co_return;
    }
}

QCoro::Task<> SyncService::_initialPull() {
    QPointer<SyncService> self(this);
    // Stops between steps once an auth-state event has asked for a new
    // reconnect, so that a sign-out is not kept waiting by a long pull.
    const quint64 generation = m_generation;
    auto current = [&] {
        if (!self)
            return false;
        if (generation != m_generation)
            throw Superseded{};
        return true;
    };
    _setStatus(Status::Syncing);
    const QString uid = _userId();
    // Each task is made before it is awaited: g++ 12 mishandles temporaries
    // inside a co_await expression.
    auto maps = _pullTable(m_mapsTable, uid, current);
    co_await maps;
    if (!current())
        co_return;
    auto templates = _pullTable(m_templatesTable, uid, current);
    co_await templates;
    if (!current())
        co_return;
    m_pullDone = true;
}

// One table's part of the pull. A row newer than the local copy replaces it;
// then every local item that has no row, or only an older one, goes up, so
// that an upload that failed earlier is not left waiting for the next edit.
template <typename Record>
QCoro::Task<> SyncService::_pullTable(SyncTable<Record> &table, QString uid, std::function<bool()> current) {
    const QList<SupabaseClient::Filter> byUser{{kUserId, uid}};
    auto fetching = _sb().selectAll(table.name, table.columns, byUser);
    const QJsonArray rows = co_await fetching;
    if (!current())
        co_return;
    QHash<QString, DateTime> rowTimes;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        const QString id = SyncRows::rowId(row);
        const DateTime at = SyncRows::rowTime(row);
        rowTimes.insert(id, at);
        // Built whether needed or not: a row that cannot be read fails the pull.
        std::shared_ptr<Record> record = table.fromRow(row);
        const std::shared_ptr<Record> local = table.repo.byId(id);
        if (!local || local->updatedAt < at) {
            co_await table.repo.save(record, kSilent);
            if (!current())
                co_return;
        }
    }
    const QList<std::shared_ptr<Record>> records = table.repo.all();
    for (const std::shared_ptr<Record> &record : records) {
        const auto row = rowTimes.constFind(record->id);
        if (row != rowTimes.cend() && *row >= record->updatedAt)
            continue;
        co_await _upload(table, record);
        if (!current())
            co_return;
    }
}

void SyncService::_subscribeRealtime() {
    const QString uid = _userId();
    m_mapsChannel = _openChannel(m_mapsTable, uid);
    m_templatesChannel = _openChannel(m_templatesTable, uid);
}

template <typename Record>
RealtimeChannel *SyncService::_openChannel(SyncTable<Record> &table, const QString &uid) {
    QPointer<SyncService> self(this);
    RealtimeChannel *channel = _sb().channel(table.channelPrefix + uid);
    channel->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), table.name,
                               QStringLiteral("user_id=eq.") + uid, [self, &table](const RowChange &c) {
                                   if (self)
                                       startDetached(self->_onChange(table, c));
                               });
    _watchRejoin(channel);
    channel->subscribe();
    return channel;
}

// A channel that joins a second time was cut off in between.
void SyncService::_watchRejoin(RealtimeChannel *channel) {
    auto joinedBefore = std::make_shared<bool>(false);
    QPointer<RealtimeChannel> ch(channel);
    connect(channel, &RealtimeChannel::stateChanged, this, [this, ch, joinedBefore](RealtimeChannel::State s) {
        if (s != RealtimeChannel::State::Joined)
            return;
        if (*joinedBefore && ch && (ch == m_mapsChannel || ch == m_templatesChannel))
            _requestReconnect(Wanted::Pull);
        *joinedBefore = true;
    });
}

// ---- uploads and remote deletes ---------------------------------------------

template <typename Record>
QCoro::Task<> SyncService::_push(SyncTable<Record> &table, std::shared_ptr<Record> record) {
    if (!m_auth.isLoggedIn() || !m_pullDone)
        co_return;
    co_await _upload(table, std::move(record));
}

template <typename Record>
QCoro::Task<> SyncService::_upload(SyncTable<Record> &table, std::shared_ptr<Record> record) {
    // Built before the first wait: the row is the record as it was saved.
    QJsonObject row = table.toRow(*record, _userId());
    auto upserting = _upsertRow(table.name, std::move(row));
    co_await upserting;
}

QCoro::Task<> SyncService::_upsertRow(QString table, QJsonObject row) {
    QPointer<SyncService> self(this);
    _setStatus(Status::Syncing);
    QString failure;
    try {
        co_await _sb().upsert(table, row);
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    _endStep(failure);
}

QCoro::Task<> SyncService::_deleteRemote(QString table, QString id) {
    if (!m_auth.isLoggedIn())
        co_return;
    QPointer<SyncService> self(this);
    QString failure;
    try {
        const QString uid = _userId();
        const QList<SupabaseClient::Filter> filters{{QStringLiteral("id"), id}, {kUserId, uid}};
        auto removal = _sb().remove(table, filters);
        co_await removal;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (self && !failure.isNull())
        _setStatus(Status::Error, failure);
}

// ---- realtime ----------------------------------------------------------------

template <typename Record>
QCoro::Task<> SyncService::_onChange(SyncTable<Record> &table, RowChange change) {
    QPointer<SyncService> self(this);
    QString failure;
    try {
        if (change.kind == RowChange::Kind::Delete) {
            const QString id = change.oldRow.value(QLatin1String("id")).toString();
            if (!id.isEmpty())
                co_await table.repo.remove(id, kSilent);
        } else {
            const QJsonObject &row = change.newRow;
            std::shared_ptr<Record> record = table.readChangeFirst ? table.fromRow(row) : nullptr;
            const QString id = SyncRows::rowId(row);
            const DateTime at = SyncRows::rowTime(row);
            const std::shared_ptr<Record> local = table.repo.byId(id);
            if (!local || local->updatedAt < at) {
                if (!record)
                    record = table.fromRow(row);
                co_await table.repo.save(record, kSilent);
            }
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (self && !failure.isNull())
        _setStatus(Status::Error, failure);
}
