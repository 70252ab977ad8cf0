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
// How many titles the account sheet lists before it counts the rest.
constexpr qsizetype kUnsentListed = 20;

QString mapsCount(qsizetype n) { return n == 1 ? SyncService::tr("1 karta") : SyncService::tr("%1 kartor").arg(n); }
QString templatesCount(qsizetype n) {
    return n == 1 ? SyncService::tr("1 template") : SyncService::tr("%1 templates").arg(n);
}
QString mapUnreadable(const QString &title, const QString &reason) {
    return SyncService::tr("Kartan ”%1” på servern kunde inte läsas: %2").arg(title, reason);
}
QString templateUnreadable(const QString &title, const QString &reason) {
    return SyncService::tr("Templaten ”%1” på servern kunde inte läsas: %2").arg(title, reason);
}
QString mapTitle(const Corvala &map) { return map.title; }
QString templateTitle(const UserTemplate &tpl) { return tpl.name; }

// The two tables, each described once; everything below serves both.
SyncTable<Corvala> mapsTable(MapsRepo &repo) {
    return {.name = QStringLiteral("maps"),
            .columns = QStringLiteral("id, title, data, updated_at"),
            .channelPrefix = QStringLiteral("public:maps:user="),
            .titleColumn = QStringLiteral("title"),
            .repo = repo,
            .fromRow = &SyncRows::mapFromRow,
            .toRow = &SyncRows::mapRow,
            .titleOf = &mapTitle,
            .countText = &mapsCount,
            .unreadableText = &mapUnreadable,
            .readChangeFirst = false};
}

SyncTable<UserTemplate> templatesTable(UserTemplatesRepo &repo) {
    return {.name = QStringLiteral("user_templates"),
            .columns = QStringLiteral("id, name, description, snapshot, updated_at"),
            .channelPrefix = QStringLiteral("public:templates:user="),
            .titleColumn = QStringLiteral("name"),
            .repo = repo,
            .fromRow = &SyncRows::templateFromRow,
            .toRow = &SyncRows::templateRow,
            .titleOf = &templateTitle,
            .countText = &templatesCount,
            .unreadableText = &templateUnreadable,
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
    return SyncService::tr("Okänt fel");
}

} // namespace

SyncService::SyncService(AuthService &auth, MapsRepo &maps, UserTemplatesRepo &templates, QObject *parent)
    : QObject(parent), m_auth(auth), m_mapsTable(mapsTable(maps)), m_templatesTable(templatesTable(templates)) {
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { _requestReconnect(Wanted::Pull); });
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

void SyncService::setRetryDelays(int firstMs, int lastMs) {
    m_firstRetryMs = m_nextRetryMs = qMax(1, firstMs);
    m_lastRetryMs = qMax(m_firstRetryMs, lastMs);
}

template <typename Record>
void SyncService::_installHooks(SyncTable<Record> &table) {
    table.repo.onSaved = [this, &table](std::shared_ptr<Record> record) { return _push(table, record->id); };
    table.repo.onDeleted = [this, &table](QString id) { return _push(table, std::move(id)); };
}

SupabaseClient &SyncService::_sb() const { return m_auth.client(); }

QString SyncService::_userId() const {
    const auto user = m_auth.user();
    if (!user)
        throw CorvalaError(tr("Ingen användare är inloggad."));
    return user->id;
}

void SyncService::_setStatus(Status status, const QString &error, const QString &detail) {
    m_status = status;
    m_lastError = error;
    m_errorDetail = detail;
    emit changed();
}

// The status says what is going on, else what is wrong, and reads "idle"
// only when nothing changed here is left unsent.
void SyncService::_refreshStatus() {
    if (!m_auth.isLoggedIn()) {
        _setStatus(Status::Offline);
        return;
    }
    if (m_connecting) {
        _setStatus(Status::Connecting);
        return;
    }
    if (m_active > 0) {
        _setStatus(Status::Syncing);
        return;
    }
    if (!m_pullError.isNull()) {
        _setStatus(Status::Error, m_pullError);
        return;
    }
    QStringList counts;
    std::pair<quint64, QString> first{std::numeric_limits<quint64>::max(), QString()};
    const auto count = [&](const auto &table) {
        if (table.failed.isEmpty())
            return;
        counts.append(table.countText(table.failed.size()));
        for (const auto &f : table.failed)
            if (f.first < first.first)
                first = f;
    };
    count(m_mapsTable);
    count(m_templatesTable);
    if (!counts.isEmpty()) {
        _setStatus(Status::Error, tr("Kunde inte synka %1").arg(counts.join(tr(" och "))), first.second);
        return;
    }
    if (!m_notice.isNull()) {
        _setStatus(Status::Error, m_notice);
        return;
    }
    _setStatus(Status::Idle);
}

QStringList SyncService::unsent() const {
    QStringList titles;
    qsizetype total = 0;
    const auto list = [&](const auto &table) {
        const Outbox &outbox = table.repo.outbox();
        total += outbox.size();
        // In the gallery's order, then what is no longer held (removals).
        for (const auto &record : table.repo.all()) {
            if (titles.size() < kUnsentListed && outbox.contains(record->id)
                && outbox.entry(record->id)->op == Outbox::Op::Save) {
                const QString title = table.titleOf(*record);
                titles.append(title.isEmpty() ? tr("Namnlös") : title);
            }
        }
    };
    list(m_mapsTable);
    list(m_templatesTable);
    if (total > titles.size()) {
        const qsizetype rest = total - titles.size();
        titles.append(titles.isEmpty() ? (rest == 1 ? tr("1 borttagning") : tr("%1 borttagningar").arg(rest))
                                       : tr("och %1 till").arg(rest));
    }
    return titles;
}

void SyncService::_scheduleRetry() {
    if (m_retryTimer.isActive() || !m_auth.isLoggedIn())
        return;
    m_retryTimer.start(m_nextRetryMs);
    m_nextRetryMs = qMin(m_nextRetryMs * 2, m_lastRetryMs);
}

void SyncService::_forgetFailures() {
    m_mapsTable.failed.clear();
    m_templatesTable.failed.clear();
    m_pullError.clear();
    m_notice.clear();
    m_retryTimer.stop();
    m_nextRetryMs = m_firstRetryMs;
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
        if (what == Wanted::Reconnect) {
            auto step = _reconnect();
            co_await step;
        } else {
            auto step = _pullAgain();
            co_await step;
        }
        if (!self)
            co_return;
    }
    m_reconnecting = false;
}

QCoro::Task<> SyncService::_reconnect() {
    QPointer<SyncService> self(this);
    // This reconnect pulls; a retry waiting for its time would only repeat it.
    m_retryTimer.stop();
    auto disconnecting = _disconnect();
    co_await disconnecting;
    if (!self)
        co_return;
    if (!m_auth.isLoggedIn()) {
        m_pullDone = false;
        m_connecting = false;
        _forgetFailures();
        _setStatus(Status::Offline);
        co_return;
    }
    m_connecting = true;
    _refreshStatus();
    auto pulling = _pull();
    co_await pulling;
}

// After the realtime connection came back, or to retry after a failure: what
// changed meanwhile arrived on no channel, so it is fetched, and what waits
// here goes up. Open channels stay; closed ones are opened after the pull.
QCoro::Task<> SyncService::_pullAgain() {
    if (!m_auth.isLoggedIn())
        co_return;
    auto pulling = _pull();
    co_await pulling;
}

// A pull that a newer reconnect has superseded leaves the status to that one.
QCoro::Task<> SyncService::_pull() {
    QPointer<SyncService> self(this);
    m_connecting = false;
    // What was told before is answered by this pull; what it meets is told anew.
    m_notice.clear();
    ++m_pulls;
    ++m_active;
    _refreshStatus();
    QString failure;
    bool superseded = false;
    try {
        auto pulling = _initialPull();
        co_await pulling;
        if (!self)
            co_return;
        if (!m_mapsChannel)
            _subscribeRealtime();
    } catch (const Superseded &) {
        superseded = true;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    --m_pulls;
    --m_active;
    if (superseded)
        co_return;
    if (failure.isNull()) {
        m_pullError.clear();
        // Everything answered: the next failure starts the delays again.
        if (!m_retryTimer.isActive())
            m_nextRetryMs = m_firstRetryMs;
    } else {
        m_pullError = failure;
        _scheduleRetry();
    }
    _refreshStatus();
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
    auto current = [self, generation] {
        if (!self)
            return false;
        if (generation != self->m_generation)
            throw Superseded{};
        return true;
    };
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

// One table's part of the pull. The server's copy is taken wherever nothing
// changed here since the last agreement; a change made here and not yet taken
// goes up, unless the server's copy changed meanwhile too, and later. Local
// records the server has no row of go up as well (a first sign-in sends
// everything). A row that cannot be read is told of once and passed over.
template <typename Record>
QCoro::Task<> SyncService::_pullTable(SyncTable<Record> &table, QString uid, std::function<bool()> current) {
    QPointer<SyncService> self(this);
    const QList<SupabaseClient::Filter> byUser{{kUserId, uid}};
    auto fetching = _sb().selectAll(table.name, table.columns, byUser);
    const QJsonArray rows = co_await fetching;
    if (!current())
        co_return;

    Outbox &outbox = table.repo.outbox();
    using Ptr = std::shared_ptr<Record>;
    const QList<Ptr> held = table.repo.all();
    QHash<QString, Ptr> local;
    // Backwards: of repeated ids the first counts, as byId() has it.
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        local.insert((*it)->id, *it);

    QSet<QString> onServer;
    QList<Ptr> incoming;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        QString id;
        DateTime at;
        Ptr record;
        try {
            id = SyncRows::rowId(row);
            onServer.insert(id);
            at = SyncRows::rowTime(row);
            record = table.fromRow(row);
            table.repo.fileFor(record->id); // an id that cannot name a file is refused here
        } catch (const CorvalaError &e) {
            _reportUnreadable(table, row, id, e.message());
            continue;
        }
        const std::optional<Outbox::Entry> pending = outbox.entry(id);
        const Ptr mine = local.value(id);
        if (pending) {
            // Nobody else changed it since: the change made here goes up below.
            if (pending->base && *pending->base == at)
                continue;
            // Changed on both sides: the later change wins, and an edit made
            // elsewhere wins over a removal here, so that no text is lost.
            if (pending->op == Outbox::Op::Save && mine && !(mine->updatedAt < at))
                continue;
            outbox.drop(id);
            table.failed.remove(id);
            incoming.append(record);
            continue;
        }
        if (!mine || mine->updatedAt != at)
            incoming.append(record);
    }
    auto saving = table.repo.saveMany(incoming);
    co_await saving;
    if (!current())
        co_return;

    QStringList missing;
    for (const Ptr &record : table.repo.all())
        if (!onServer.contains(record->id) && !outbox.contains(record->id))
            missing.append(record->id);
    outbox.recordMany(missing);
    for (const QString &id : outbox.ids()) {
        if (outbox.entry(id)->op == Outbox::Op::Remove && !onServer.contains(id)) {
            outbox.drop(id); // nothing left to remove
            table.failed.remove(id);
        }
    }
    // One at a time; a failure that may pass stops the rest until the retry.
    const QStringList waiting = outbox.ids();
    for (const QString &id : waiting) {
        auto sending = _send(table, id);
        const bool goOn = co_await sending;
        if (!current())
            co_return;
        if (!goOn)
            break;
    }
}

template <typename Record>
void SyncService::_reportUnreadable(SyncTable<Record> &table, const QJsonObject &row, const QString &id,
                                    const QString &reason) {
    const QString stamp = row.value(QLatin1String("updated_at")).toString();
    const auto told = table.unreadable.constFind(id);
    if (told != table.unreadable.cend() && *told == stamp)
        return;
    table.unreadable.insert(id, stamp);
    QString title = row.value(table.titleColumn).toString();
    if (title.isEmpty())
        title = id;
    m_notice = table.unreadableText(title, reason);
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

// After a save or a removal here. Saves wait for the first pull, which
// decides what the server's copy is; removals go at once.
template <typename Record>
QCoro::Task<> SyncService::_push(SyncTable<Record> &table, QString id) {
    const auto pending = table.repo.outbox().entry(id);
    if (!m_auth.isLoggedIn() || !pending || (pending->op == Outbox::Op::Save && !m_pullDone))
        co_return;
    auto sending = _send(table, std::move(id));
    co_await sending;
}

// Sends the record's waiting change; one request per record at a time, so
// that an older upload can never land after a newer one. False when it failed
// in a way that may pass, and more requests now would fail too.
template <typename Record>
QCoro::Task<bool> SyncService::_send(SyncTable<Record> &table, QString id) {
    if (table.sending.contains(id)) {
        table.sendAgain.insert(id);
        co_return true;
    }
    QPointer<SyncService> self(this);
    table.sending.insert(id);
    ++m_active;
    _refreshStatus();
    bool goOn = true;
    do {
        table.sendAgain.remove(id);
        auto once = _sendOnce(table, id);
        goOn = co_await once;
        if (!self)
            co_return false;
    } while (goOn && table.sendAgain.contains(id));
    table.sending.remove(id);
    table.sendAgain.remove(id);
    --m_active;
    _refreshStatus();
    co_return goOn;
}

template <typename Record>
QCoro::Task<bool> SyncService::_sendOnce(SyncTable<Record> &table, QString id) {
    QPointer<SyncService> self(this);
    Outbox &outbox = table.repo.outbox();
    const std::optional<Outbox::Entry> pending = outbox.entry(id);
    if (!pending || !m_auth.isLoggedIn())
        co_return true;
    QString failure;
    bool mayPass = false;
    try {
        const QString uid = _userId();
        if (pending->op == Outbox::Op::Save) {
            const std::shared_ptr<Record> record = table.repo.byId(id);
            if (!record) {
                outbox.drop(id);
                co_return true;
            }
            // Built before the first wait: the row is the record as it was saved.
            const DateTime at = record->updatedAt;
            QJsonObject row = table.toRow(*record, uid);
            auto upserting = _sb().upsert(table.name, std::move(row));
            co_await upserting;
            if (!self)
                co_return false;
            outbox.accepted(id, pending->change, at);
        } else {
            const QList<SupabaseClient::Filter> filters{{QStringLiteral("id"), id}, {kUserId, uid}};
            auto removal = _sb().remove(table.name, filters);
            co_await removal;
            if (!self)
                co_return false;
            outbox.accepted(id, pending->change, std::nullopt);
        }
    } catch (const BackendError &e) {
        failure = e.message();
        mayPass = !e.isRefusal();
    } catch (...) {
        failure = failureText(std::current_exception());
        mayPass = true;
    }
    if (!self)
        co_return false;
    if (failure.isNull()) {
        table.failed.remove(id);
        // A success after a failure told once ends it, unless a pull is telling.
        if (m_pulls == 0)
            m_notice.clear();
        co_return true;
    }
    static quint64 failures = 0;
    table.failed.insert(id, {++failures, failure});
    if (mayPass)
        _scheduleRetry();
    co_return !mayPass;
}

// ---- realtime ----------------------------------------------------------------

// What changed here and is on its way up is kept: its upload comes later than
// the change reported, so it is what every device ends with.
template <typename Record>
QCoro::Task<> SyncService::_onChange(SyncTable<Record> &table, RowChange change) {
    QPointer<SyncService> self(this);
    QString failure;
    try {
        Outbox &outbox = table.repo.outbox();
        if (change.kind == RowChange::Kind::Delete) {
            const QString id = change.oldRow.value(QLatin1String("id")).toString();
            if (!id.isEmpty()) {
                const auto pending = outbox.entry(id);
                if (pending && pending->op == Outbox::Op::Save)
                    co_return;
                if (pending)
                    outbox.drop(id);
                co_await table.repo.remove(id, kSilent);
            }
        } else {
            const QJsonObject &row = change.newRow;
            std::shared_ptr<Record> record = table.readChangeFirst ? table.fromRow(row) : nullptr;
            const QString id = SyncRows::rowId(row);
            const DateTime at = SyncRows::rowTime(row);
            if (outbox.contains(id))
                co_return;
            const std::shared_ptr<Record> local = table.repo.byId(id);
            if (!local || local->updatedAt != at) {
                if (!record)
                    record = table.fromRow(row);
                co_await table.repo.save(record, kSilent);
            }
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (self && !failure.isNull()) {
        m_notice = failure;
        _refreshStatus();
    }
}
