// SPDX-License-Identifier: Apache-2.0

#include "sync_service.h"

#include "backend/supabase_client.h"
#include "services/auth_service.h"
#include "services/sync_rows.h"
#include "util/corvala_error.h"
#include "util/failure.h"
#include "util/log.h"
#include "util/start_detached.h"

#include <algorithm>

namespace {

// A pull that a newer reconnect has made pointless; it stops quietly.
struct Superseded {};

const QString kUserId = QStringLiteral("user_id");
// How many titles the account sheet lists before it counts the rest.
constexpr qsizetype kUnsentListed = 20;

QString mapsCount(qsizetype n) { return n == 1 ? SyncService::tr("1 karta") : SyncService::tr("%L1 kartor").arg(n); }
QString templatesCount(qsizetype n) {
    return n == 1 ? SyncService::tr("1 template") : SyncService::tr("%L1 templates").arg(n);
}
QString mapUnreadable(const QString &title, const QString &reason) {
    return SyncService::tr("Kartan ”%1” på servern kunde inte läsas: %2").arg(title, reason);
}
QString templateUnreadable(const QString &title, const QString &reason) {
    return SyncService::tr("Templaten ”%1” på servern kunde inte läsas: %2").arg(title, reason);
}
QString mapTitle(const Corvala &map) { return map.title; }
QString templateTitle(const UserTemplate &tpl) { return tpl.name; }

} // namespace

std::vector<std::unique_ptr<SyncedTable>> syncedTables(MapsRepo &maps, UserTemplatesRepo &templates) {
    std::vector<std::unique_ptr<SyncedTable>> tables;
    tables.push_back(std::make_unique<SyncTable<Corvala>>(
        SyncTableInfo{.name = QStringLiteral("maps"),
                      .columns = QStringLiteral("id, title, data, updated_at"),
                      .channelPrefix = QStringLiteral("public:maps:user="),
                      .titleColumn = QStringLiteral("title"),
                      .countText = &mapsCount,
                      .unreadableText = &mapUnreadable,
                      .readChangeFirst = false},
        SyncRecords<Corvala>{
            .repo = maps, .fromRow = &SyncRows::mapFromRow, .toRow = &SyncRows::mapRow, .titleOf = &mapTitle}));
    tables.push_back(std::make_unique<SyncTable<UserTemplate>>(
        SyncTableInfo{.name = QStringLiteral("user_templates"),
                      .columns = QStringLiteral("id, name, description, snapshot, updated_at"),
                      .channelPrefix = QStringLiteral("public:templates:user="),
                      .titleColumn = QStringLiteral("name"),
                      .countText = &templatesCount,
                      .unreadableText = &templateUnreadable,
                      .readChangeFirst = true},
        SyncRecords<UserTemplate>{.repo = templates,
                                  .fromRow = &SyncRows::templateFromRow,
                                  .toRow = &SyncRows::templateRow,
                                  .titleOf = &templateTitle}));
    return tables;
}

namespace {

} // namespace

SyncService::SyncService(AuthService &auth, std::vector<std::unique_ptr<SyncedTable>> tables, QObject *parent)
    : QObject(parent), m_auth(auth), m_tables(std::move(tables)) {
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { requestReconnect(Wanted::Pull); });
    for (const auto &table : m_tables)
        table->setHooks([this, t = table.get()](QString id) { return push(*t, std::move(id)); });
    client().onAuthStateChange(this, [this](AuthEvent event) {
        // A renewed token changes nothing of what is kept in step: requests
        // and channels take it up, and a long pull goes on with it rather
        // than starting again at every renewal.
        if (event == AuthEvent::TokenRefreshed && m_auth.isLoggedIn() && !m_connectedUser.isNull()
            && m_auth.user()->id == m_connectedUser)
            return;
        requestReconnect(Wanted::Reconnect);
    });
    requestReconnect(Wanted::Reconnect);
}

SyncService::SyncService(AuthService &auth, MapsRepo &maps, UserTemplatesRepo &templates, QObject *parent)
    : SyncService(auth, syncedTables(maps, templates), parent) {}

SyncService::~SyncService() {
    for (const auto &table : m_tables)
        table->setHooks(nullptr);
}

void SyncService::setRetryDelays(int firstMs, int lastMs) {
    m_firstRetryMs = m_nextRetryMs = qMax(1, firstMs);
    m_lastRetryMs = qMax(m_firstRetryMs, lastMs);
}

SupabaseClient &SyncService::client() const { return m_auth.client(); }

QString SyncService::userId() const {
    const auto user = m_auth.user();
    if (!user)
        throw CorvalaError(tr("Ingen användare är inloggad."));
    return user->id;
}

void SyncService::setStatus(Status status, const QString &error, const QString &detail) {
    m_status = status;
    m_lastError = error;
    m_errorDetail = detail;
    emit changed();
}

// The status says what is going on, else what is wrong, and reads "idle"
// only when nothing changed here is left unsent.
void SyncService::refreshStatus() {
    if (!m_auth.isLoggedIn()) {
        setStatus(Status::Offline);
        return;
    }
    if (m_connecting) {
        setStatus(Status::Connecting);
        return;
    }
    if (m_active > 0) {
        setStatus(Status::Syncing);
        return;
    }
    if (!m_pullError.isNull()) {
        setStatus(Status::Error, m_pullError);
        return;
    }
    QStringList counts;
    std::pair<quint64, QString> first{std::numeric_limits<quint64>::max(), QString()};
    for (const auto &table : m_tables) {
        if (table->failed.isEmpty())
            continue;
        counts.append(table->info.countText(table->failed.size()));
        for (const auto &f : table->failed)
            if (f.first < first.first)
                first = f;
    }
    if (!counts.isEmpty()) {
        setStatus(Status::Error, tr("Kunde inte synka %1").arg(counts.join(tr(" och "))), first.second);
        return;
    }
    if (!m_notice.isNull()) {
        setStatus(Status::Error, m_notice);
        return;
    }
    setStatus(Status::Idle);
}

QStringList SyncService::unsent() const {
    QStringList titles;
    qsizetype total = 0;
    for (const auto &table : m_tables) {
        const Outbox &outbox = table->outbox();
        total += outbox.size();
        // In the gallery's order, then what is no longer held (removals).
        for (const SyncedTable::Held &record : table->held()) {
            if (titles.size() < kUnsentListed && outbox.contains(record.id)
                && outbox.entry(record.id)->op == Outbox::Op::Save)
                titles.append(record.title.isEmpty() ? tr("Namnlös") : record.title);
        }
    }
    if (total > titles.size()) {
        const qsizetype rest = total - titles.size();
        titles.append(titles.isEmpty() ? (rest == 1 ? tr("1 borttagning") : tr("%L1 borttagningar").arg(rest))
                                       : tr("och %L1 till").arg(rest));
    }
    return titles;
}

// A server that said how long to wait (Retry-After) is not asked sooner.
void SyncService::scheduleRetry(qint64 serverAskedMs) {
    if (!m_auth.isLoggedIn())
        return;
    if (m_retryTimer.isActive() && m_retryTimer.remainingTime() >= serverAskedMs)
        return;
    m_retryTimer.start(int(qMin<qint64>(qMax<qint64>(m_nextRetryMs, serverAskedMs), SupabaseClient::kMaxRetryAfterMs)));
    m_nextRetryMs = qMin(m_nextRetryMs * 2, m_lastRetryMs);
}

void SyncService::forgetFailures() {
    for (const auto &table : m_tables)
        table->failed.clear();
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
void SyncService::requestReconnect(Wanted what) {
    if (what == Wanted::Reconnect)
        ++m_generation;
    if (what > m_wanted)
        m_wanted = what;
    if (m_reconnecting)
        return;
    startDetached(runReconnects());
}

QCoro::Task<> SyncService::runReconnects() {
    QPointer<SyncService> self(this);
    m_reconnecting = true;
    while (m_wanted != Wanted::Nothing) {
        const Wanted what = m_wanted;
        m_wanted = Wanted::Nothing;
        if (what == Wanted::Reconnect) {
            auto step = reconnect();
            co_await step;
        } else {
            auto step = pullAgain();
            co_await step;
        }
        if (!self)
            co_return;
    }
    m_reconnecting = false;
}

QCoro::Task<> SyncService::reconnect() {
    QPointer<SyncService> self(this);
    // This reconnect pulls; a retry waiting for its time would only repeat it.
    m_retryTimer.stop();
    auto disconnecting = closeChannels();
    co_await disconnecting;
    if (!self)
        co_return;
    if (!m_auth.isLoggedIn()) {
        m_pullDone = false;
        m_connecting = false;
        m_connectedUser.clear();
        forgetFailures();
        setStatus(Status::Offline);
        co_return;
    }
    m_connectedUser = userId();
    m_connecting = true;
    refreshStatus();
    auto pulling = pull();
    co_await pulling;
}

// After the realtime connection came back, or to retry after a failure: what
// changed meanwhile arrived on no channel, so it is fetched, and what waits
// here goes up. Open channels stay; closed ones are opened after the pull.
QCoro::Task<> SyncService::pullAgain() {
    if (!m_auth.isLoggedIn())
        co_return;
    auto pulling = pull();
    co_await pulling;
}

// A pull that a newer reconnect has superseded leaves the status to that one.
QCoro::Task<> SyncService::pull() {
    QPointer<SyncService> self(this);
    m_connecting = false;
    // What was told before is answered by this pull; what it meets is told anew.
    m_notice.clear();
    ++m_pulls;
    ++m_active;
    refreshStatus();
    QString failure;
    qint64 serverAskedMs = -1;
    bool superseded = false;
    try {
        auto pulling = initialPull();
        co_await pulling;
        if (!self)
            co_return;
        subscribeRealtime();
    } catch (const Superseded &) {
        qCDebug(lcSync) << "a pull gave way to a newer reconnect";
        superseded = true;
    } catch (const BackendError &e) {
        failure = describeFailure(std::current_exception());
        serverAskedMs = e.retryAfterMs();
        if (e.isRefusal())
            qCWarning(lcSync) << "the server refused the pull: HTTP" << e.httpStatus() << failure;
        else
            qCDebug(lcSync) << "the pull failed, to be retried: HTTP" << e.httpStatus() << failure;
    } catch (...) {
        failure = describeFailure(std::current_exception());
        qCWarning(lcSync) << "the pull failed:" << failure;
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
        scheduleRetry(serverAskedMs);
    }
    refreshStatus();
}

QCoro::Task<> SyncService::closeChannels() {
    QPointer<SyncService> self(this);
    for (const auto &table : m_tables) {
        if (!table->channel)
            continue;
        RealtimeChannel *ch = table->channel;
        table->channel = nullptr;
        co_await client().removeChannel(ch);
        if (!self)
            co_return;
    }
}

QCoro::Task<> SyncService::initialPull() {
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
    const QString uid = userId();
    // Each task is made before it is awaited: g++ 12 mishandles temporaries
    // inside a co_await expression.
    for (const auto &table : m_tables) {
        auto pulling = pullTable(*table, uid, current);
        co_await pulling;
        if (!current())
            co_return;
    }
    m_pullDone = true;
    // What was saved while a later table was being pulled found the first
    // pull unfinished and was not sent; a failure that waits for its retry
    // holds the rest back, as within a table.
    for (const auto &table : m_tables) {
        const QStringList waiting = table->outbox().ids();
        for (const QString &id : waiting) {
            if (retryPending())
                co_return;
            if (table->failed.contains(id) || table->sending.contains(id))
                continue;
            auto sending = send(*table, id);
            co_await sending;
            if (!current())
                co_return;
        }
    }
}

// One table's part of the pull. The server's copy is taken wherever nothing
// changed here since the last agreement; a change made here and not yet taken
// goes up, unless the server's copy changed meanwhile too, and later. Local
// records the server has no row of go up as well (a first sign-in sends
// everything). A row that cannot be read is told of once and passed over.
QCoro::Task<> SyncService::pullTable(SyncedTable &table, QString uid, std::function<bool()> current) {
    QPointer<SyncService> self(this);
    const QList<SupabaseClient::Filter> byUser{{kUserId, uid}};
    auto fetching = client().selectAll(table.info.name, table.info.columns, byUser);
    const QJsonArray rows = co_await fetching;
    if (!current())
        co_return;

    Outbox &outbox = table.outbox();
    const QList<SyncedTable::Held> held = table.held();
    QHash<QString, DateTime> local;
    // Backwards: of repeated ids the first counts, as byId() has it.
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        local.insert(it->id, it->updatedAt);

    QSet<QString> onServer;
    QList<std::any> incoming;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        QString id;
        DateTime at;
        std::any record;
        try {
            id = SyncRows::rowId(row);
            onServer.insert(id);
            at = SyncRows::rowTime(row);
            const QJsonValue unreadable = row.value(SupabaseClient::kUnreadableColumn);
            if (!unreadable.isUndefined())
                throw CorvalaError(unreadable.toString());
            record = table.read(row);
        } catch (const CorvalaError &e) {
            reportUnreadable(table, row, id, e.message());
            continue;
        }
        const std::optional<Outbox::Entry> pending = outbox.entry(id);
        const auto held = local.constFind(id);
        const std::optional<DateTime> mine =
            held != local.cend() ? std::optional<DateTime>(*held) : std::nullopt;
        if (pending) {
            // Nobody else changed it since: the change made here goes up below.
            if (pending->base && *pending->base == at)
                continue;
            // Changed on both sides: the later change wins, and an edit made
            // elsewhere wins over a removal here, so that no text is lost.
            if (pending->op == Outbox::Op::Save && mine && !(*mine < at))
                continue;
            outbox.drop(id);
            table.failed.remove(id);
            incoming.append(record);
            continue;
        }
        if (!mine || *mine != at)
            incoming.append(record);
    }
    auto saving = table.saveMany(incoming);
    co_await saving;
    if (!current())
        co_return;

    QStringList missing;
    for (const SyncedTable::Held &record : table.held())
        if (!onServer.contains(record.id) && !outbox.contains(record.id))
            missing.append(record.id);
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
        auto sending = send(table, id);
        const bool goOn = co_await sending;
        if (!current())
            co_return;
        if (!goOn)
            break;
    }
}

void SyncService::reportUnreadable(SyncedTable &table, const QJsonObject &row, const QString &id,
                                    const QString &reason) {
    const QString stamp = row.value(QLatin1String("updated_at")).toString();
    const auto told = table.unreadable.constFind(id);
    if (told != table.unreadable.cend() && *told == stamp)
        return;
    table.unreadable.insert(id, stamp);
    QString title = row.value(table.info.titleColumn).toString();
    if (title.isEmpty())
        title = id;
    qCWarning(lcSync) << "skipped row" << id << "of" << table.info.name << "-" << reason;
    m_notice = table.info.unreadableText(title, reason);
}

// Open channels stay; each table without one gets it.
void SyncService::subscribeRealtime() {
    const QString uid = userId();
    for (const auto &table : m_tables)
        if (!table->channel)
            table->channel = openChannel(*table, uid);
}

RealtimeChannel *SyncService::openChannel(SyncedTable &table, const QString &uid) {
    QPointer<SyncService> self(this);
    RealtimeChannel *channel = client().channel(table.info.channelPrefix + uid);
    channel->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), table.info.name,
                               QStringLiteral("user_id=eq.") + uid, [self, &table](const RowChange &c) {
                                   if (self)
                                       startDetached(self->applyChange(table, c));
                               });
    watchRejoin(channel);
    channel->subscribe();
    return channel;
}

// A channel that joins a second time was cut off in between.
void SyncService::watchRejoin(RealtimeChannel *channel) {
    auto joinedBefore = std::make_shared<bool>(false);
    QPointer<RealtimeChannel> ch(channel);
    connect(channel, &RealtimeChannel::stateChanged, this, [this, ch, joinedBefore](RealtimeChannel::State s) {
        if (s != RealtimeChannel::State::Joined)
            return;
        if (*joinedBefore && ch
            && std::any_of(m_tables.cbegin(), m_tables.cend(), [&](const auto &t) { return t->channel == ch; }))
            requestReconnect(Wanted::Pull);
        *joinedBefore = true;
    });
}

// ---- uploads and remote deletes ---------------------------------------------

// After a save or a removal here. Saves wait for the first pull, which
// decides what the server's copy is; removals go at once.
QCoro::Task<> SyncService::push(SyncedTable &table, QString id) {
    const auto pending = table.outbox().entry(id);
    if (!m_auth.isLoggedIn() || !pending || (pending->op == Outbox::Op::Save && !m_pullDone))
        co_return;
    auto sending = send(table, std::move(id));
    co_await sending;
}

// Sends the record's waiting change; one request per record at a time, so
// that an older upload can never land after a newer one. False when it failed
// in a way that may pass, and more requests now would fail too.
QCoro::Task<bool> SyncService::send(SyncedTable &table, QString id) {
    if (table.sending.contains(id)) {
        table.sendAgain.insert(id);
        co_return true;
    }
    QPointer<SyncService> self(this);
    table.sending.insert(id);
    ++m_active;
    refreshStatus();
    bool goOn = true;
    do {
        table.sendAgain.remove(id);
        auto once = sendOnce(table, id);
        goOn = co_await once;
        if (!self)
            co_return false;
    } while (goOn && table.sendAgain.contains(id));
    table.sending.remove(id);
    table.sendAgain.remove(id);
    --m_active;
    refreshStatus();
    co_return goOn;
}

QCoro::Task<bool> SyncService::sendOnce(SyncedTable &table, QString id) {
    QPointer<SyncService> self(this);
    Outbox &outbox = table.outbox();
    const std::optional<Outbox::Entry> pending = outbox.entry(id);
    if (!pending || !m_auth.isLoggedIn())
        co_return true;
    QString failure;
    bool mayPass = false;
    qint64 serverAskedMs = -1;
    try {
        const QString uid = userId();
        if (pending->op == Outbox::Op::Save) {
            // Built before the first wait: the row is the record as it was saved.
            auto upload = table.upload(id, uid);
            if (!upload) {
                outbox.drop(id);
                co_return true;
            }
            const DateTime at = upload->second;
            auto upserting = client().upsert(table.info.name, std::move(upload->first));
            co_await upserting;
            if (!self)
                co_return false;
            outbox.accepted(id, pending->change, at);
        } else {
            const QList<SupabaseClient::Filter> filters{{QStringLiteral("id"), id}, {kUserId, uid}};
            auto removal = client().remove(table.info.name, filters);
            co_await removal;
            if (!self)
                co_return false;
            outbox.accepted(id, pending->change, std::nullopt);
        }
    } catch (const BackendError &e) {
        failure = describeFailure(std::current_exception());
        mayPass = !e.isRefusal();
        serverAskedMs = e.retryAfterMs();
        if (mayPass)
            qCDebug(lcSync) << "sending" << id << "to" << table.info.name << "failed, to be retried: HTTP"
                            << e.httpStatus() << failure;
        else
            qCWarning(lcSync) << "the server refused" << id << "in" << table.info.name << ": HTTP" << e.httpStatus()
                              << failure;
    } catch (...) {
        failure = describeFailure(std::current_exception());
        mayPass = true;
        qCWarning(lcSync) << "sending" << id << "to" << table.info.name << "failed:" << failure;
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
        scheduleRetry(serverAskedMs);
    co_return !mayPass;
}

// ---- realtime ----------------------------------------------------------------

// What changed here and is on its way up is kept: its upload comes later than
// the change reported, so it is what every device ends with.
QCoro::Task<> SyncService::applyChange(SyncedTable &table, RowChange change) {
    QPointer<SyncService> self(this);
    QString failure;
    try {
        Outbox &outbox = table.outbox();
        if (change.kind == RowChange::Kind::Delete) {
            const QString id = change.oldRow.value(QLatin1String("id")).toString();
            if (!id.isEmpty()) {
                const auto pending = outbox.entry(id);
                if (pending && pending->op == Outbox::Op::Save)
                    co_return;
                if (pending)
                    outbox.drop(id);
                auto removing = table.remove(id);
                co_await removing;
            }
        } else {
            const QJsonObject &row = change.newRow;
            std::any record = table.info.readChangeFirst ? table.read(row) : std::any();
            const QString id = SyncRows::rowId(row);
            const DateTime at = SyncRows::rowTime(row);
            if (outbox.contains(id))
                co_return;
            const std::optional<DateTime> local = table.heldTime(id);
            if (!local || *local != at) {
                if (!record.has_value())
                    record = table.read(row);
                auto saving = table.save(std::move(record));
                co_await saving;
            }
        }
    } catch (...) {
        failure = describeFailure(std::current_exception());
        qCWarning(lcSync) << "a change from" << table.info.name << "was not stored:" << failure;
    }
    if (self && !failure.isNull()) {
        m_notice = failure;
        refreshStatus();
    }
}
