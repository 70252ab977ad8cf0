// SPDX-License-Identifier: Apache-2.0

#include "sync_service.h"

#include "backend/supabase_client.h"
#include "services/auth_service.h"
#include "models/map_merge.h"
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

Merged<Corvala> mergeMapRecords(const Corvala *base, const Corvala &local, const Corvala &remote) {
    MapMerge m = mergeMaps(base, local, remote);
    return {std::make_shared<Corvala>(std::move(m.map)), m.equalsRemote, m.conflicted(), m.localTitle};
}

// Name and description as three-way values (both changed: the server's),
// the snapshot as a map.
Merged<UserTemplate> mergeTemplateRecords(const UserTemplate *base, const UserTemplate &local,
                                          const UserTemplate &remote) {
    bool conflicted = false;
    std::optional<QString> localName;
    auto value = [&](const QString *b, const QString &l, const QString &r) {
        if (l == r || (b && l == *b))
            return r;
        if (b && r == *b)
            return l;
        conflicted = true;
        return r;
    };
    const QString name = value(base ? &base->name : nullptr, local.name, remote.name);
    if (name != local.name)
        localName = local.name;
    const QString description = value(base ? &base->description : nullptr, local.description, remote.description);
    MapPtr snapshot;
    bool snapshotIsRemote = false;
    if (local.snapshot->id == remote.snapshot->id) {
        const Corvala *b = base && base->snapshot->id == remote.snapshot->id ? base->snapshot.get() : nullptr;
        MapMerge m = mergeMaps(b, *local.snapshot, *remote.snapshot);
        conflicted = conflicted || m.conflicted();
        snapshotIsRemote = m.equalsRemote;
        snapshot = std::make_shared<Corvala>(std::move(m.map));
    } else {
        // Another map altogether: the server's, unless only this side changed it.
        const bool localChanged = !base || !(*local.snapshot == *base->snapshot);
        const bool remoteChanged = !base || !(*remote.snapshot == *base->snapshot);
        snapshot = localChanged && !remoteChanged ? local.snapshot : remote.snapshot;
        snapshotIsRemote = snapshot == remote.snapshot;
        conflicted = conflicted || (localChanged && remoteChanged);
    }
    auto merged = std::make_shared<UserTemplate>(remote.id, name, description, snapshot, local.updatedAt);
    const bool equalsRemote = snapshotIsRemote && name == remote.name && description == remote.description;
    return {merged, equalsRemote, conflicted, conflicted && name != local.name ? localName : std::nullopt};
}

void mapReplaced(RecordRepo<Corvala> &repo, const Corvala &before, const MapPtr &after) {
    emit static_cast<MapsRepo &>(repo).replacedFromServer(before, after);
}

} // namespace

std::vector<std::unique_ptr<SyncedTable>> syncedTables(MapsRepo &maps, UserTemplatesRepo &templates) {
    std::vector<std::unique_ptr<SyncedTable>> tables;
    tables.push_back(std::make_unique<SyncTable<Corvala>>(
        SyncTableInfo{.name = QStringLiteral("maps"),
                      .columns = QStringLiteral("id, title, data, updated_at, rev"),
                      .channelPrefix = QStringLiteral("public:maps:user="),
                      .titleColumn = QStringLiteral("title"),
                      .countText = &mapsCount,
                      .unreadableText = &mapUnreadable,
                      .readChangeFirst = false},
        SyncRecords<Corvala>{.repo = maps,
                             .fromRow = &SyncRows::mapFromRow,
                             .toRow = &SyncRows::mapRow,
                             .titleOf = &mapTitle,
                             .merge = &mergeMapRecords,
                             .replaced = &mapReplaced}));
    tables.push_back(std::make_unique<SyncTable<UserTemplate>>(
        SyncTableInfo{.name = QStringLiteral("user_templates"),
                      .columns = QStringLiteral("id, name, description, snapshot, updated_at, rev"),
                      .channelPrefix = QStringLiteral("public:templates:user="),
                      .titleColumn = QStringLiteral("name"),
                      .countText = &templatesCount,
                      .unreadableText = &templateUnreadable,
                      .readChangeFirst = true},
        SyncRecords<UserTemplate>{.repo = templates,
                                  .fromRow = &SyncRows::templateFromRow,
                                  .toRow = &SyncRows::templateRow,
                                  .titleOf = &templateTitle,
                                  .merge = &mergeTemplateRecords}));
    return tables;
}

namespace {

} // namespace

SyncService::SyncService(AuthService &auth, std::vector<std::unique_ptr<SyncedTable>> tables, QObject *parent)
    : QObject(parent), m_auth(auth), m_tables(std::move(tables)) {
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { requestReconnect(Wanted::Pull); });
    m_unreadableFeedTimer.setSingleShot(true);
    m_unreadableFeedTimer.setInterval(2000);
    connect(&m_unreadableFeedTimer, &QTimer::timeout, this, [this] {
        if (m_auth.isLoggedIn())
            requestReconnect(Wanted::Pull);
    });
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
    // Never "synced" while a change made here waits: whatever left it
    // behind, it is sent now.
    bool waiting = false;
    for (const auto &table : m_tables)
        waiting = waiting || table->outbox().size() > 0;
    if (waiting) {
        if (m_pullDone && !m_kickQueued) {
            m_kickQueued = true;
            QMetaObject::invokeMethod(this, &SyncService::sendWaiting, Qt::QueuedConnection);
        }
        setStatus(Status::Syncing);
        return;
    }
    setStatus(Status::Idle);
}

void SyncService::sendWaiting() {
    m_kickQueued = false;
    if (!m_auth.isLoggedIn() || !m_pullDone || retryPending() || m_reconnecting)
        return;
    for (const auto &table : m_tables)
        for (const QString &id : table->outbox().ids())
            if (!table->sending.contains(id) && !table->failed.contains(id))
                startDetached(push(*table, id));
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
    refreshStatus();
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
        // A project set up with the schema of an earlier version: its rows
        // have no versions, and nothing is written to it until they do.
        if (e.httpStatus() == 400 && failure.contains(QLatin1String("rev"))
            && failure.contains(QLatin1String("does not exist")))
            failure = tr("Serverns tabeller är från en äldre version av Corvala. Kör backend/schema.sql i "
                         "projektet igen; det behåller allt som finns där.");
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

// One table's part of the pull. The server numbers each row's versions; a
// row at another version than the one last agreed on changed elsewhere. It is
// taken where nothing changed here, merged where something did, and what is
// left goes up conditional on the version it was merged with. Local records
// the server has no row of go up as well (a first sign-in sends everything),
// unless the server says they were removed. A row that cannot be read is told
// of once and passed over.
QCoro::Task<> SyncService::pullTable(SyncedTable &table, QString uid, std::function<bool()> current) {
    QPointer<SyncService> self(this);
    const QList<SupabaseClient::Filter> byUser{{kUserId, uid}};
    auto fetching = client().selectAll(table.info.name, table.info.columns, byUser);
    const QJsonArray rows = co_await fetching;
    if (!current())
        co_return;

    Outbox &outbox = table.outbox();
    SyncBase &base = table.base();
    QSet<QString> onServer;
    QList<std::any> incoming;
    QStringList incomingIds;
    QList<std::pair<QString, QJsonObject>> incomingRows;
    QList<std::pair<std::any, QJsonObject>> toMerge;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        QString id;
        std::any record;
        qint64 rev = 0;
        try {
            id = SyncRows::rowId(row);
            onServer.insert(id);
            const QJsonValue unreadable = row.value(SupabaseClient::kUnreadableColumn);
            if (!unreadable.isUndefined())
                throw CorvalaError(unreadable.toString());
            rev = SyncRows::rowRev(row);
            record = table.read(row);
        } catch (const CorvalaError &e) {
            reportUnreadable(table, row, id, e.message());
            continue;
        }
        const std::optional<qint64> known = base.rev(id, uid);
        const std::optional<Outbox::Entry> pending = outbox.entry(id);
        if (known == rev && (pending || table.holds(id)))
            continue; // nobody else changed it: what changed here goes up below
        if (pending && pending->op == Outbox::Op::Save && table.holds(id)) {
            toMerge.append({record, row});
            continue;
        }
        if (pending) {
            // Removed here, changed elsewhere since: the edit is kept.
            outbox.drop(id);
            table.failed.remove(id);
        }
        // The same content (as after an upgrade, or a lost answer) only
        // becomes the base: the file and its place in the list stay.
        if (!table.sameAsHeld(record)) {
            incoming.append(record);
            incomingIds.append(id);
        }
        incomingRows.append({id, row});
    }
    auto saving = table.saveMany(incoming);
    const QStringList notStored = co_await saving;
    if (!current())
        co_return;
    // A row that could not be kept here (too large to be read again, a full
    // disk) is told of once and passed over like an unreadable one; its base
    // is not kept, so that it is taken again at the next pull.
    QSet<QString> skipped;
    for (qsizetype i = 0; i < incoming.size(); ++i)
        if (!notStored.value(i).isNull())
            skipped.insert(incomingIds[i]);
    for (const auto &[id, row] : incomingRows)
        if (skipped.contains(id))
            reportUnreadable(table, row, id, notStored[incomingIds.indexOf(id)]);
    if (!skipped.isEmpty())
        incomingRows.removeIf([&](const auto &r) { return skipped.contains(r.first); });
    auto storing = base.storeMany(uid, incomingRows);
    co_await storing;
    if (!current())
        co_return;
    for (const auto &[record, row] : toMerge) {
        auto merging = mergeIn(table, uid, record, row);
        co_await merging;
        if (!current())
            co_return;
    }

    // Held here, not on the server.
    QStringList missing, gone;
    for (const SyncedTable::Held &record : table.held()) {
        if (onServer.contains(record.id))
            continue;
        const std::optional<Outbox::Entry> pending = outbox.entry(record.id);
        const bool synced = base.rev(record.id, uid).has_value();
        if (pending) {
            if (pending->op == Outbox::Op::Save && synced) {
                // Removed elsewhere while it was changed here: kept, and sent again.
                auto forgetting = base.forget(record.id);
                co_await forgetting;
                if (!current())
                    co_return;
                m_notice = tr("”%1” togs bort på en annan enhet men hade ändringar här. Den finns kvar.")
                               .arg(record.title);
            }
        } else if (synced) {
            gone.append(record.id);
        } else {
            missing.append(record.id);
        }
    }
    // Never synced from here: sent, unless the server says it removed it.
    if (!missing.isEmpty()) {
        auto asking = removedIds(table, uid);
        const QSet<QString> removed = co_await asking;
        if (!current())
            co_return;
        for (auto it = missing.begin(); it != missing.end();) {
            if (removed.contains(*it)) {
                gone.append(*it);
                it = missing.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const QString &id : gone) {
        auto removing = table.remove(id);
        co_await removing;
        if (!current())
            co_return;
        auto forgetting = base.forget(id);
        co_await forgetting;
        if (!current())
            co_return;
    }
    outbox.recordMany(missing);
    for (const QString &id : outbox.ids()) {
        if (outbox.entry(id)->op == Outbox::Op::Remove && !onServer.contains(id)) {
            outbox.drop(id); // nothing left to remove
            table.failed.remove(id);
            auto forgetting = base.forget(id);
            co_await forgetting;
            if (!current())
                co_return;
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

// The ids the server keeps as removed for good. A project whose schema has
// no such table yet answers with none.
QCoro::Task<QSet<QString>> SyncService::removedIds(SyncedTable &table, QString uid) {
    QSet<QString> ids;
    QJsonArray rows;
    try {
        auto fetching = client().selectAll(QStringLiteral("removed_rows"), QStringLiteral("id"),
                                           {{QStringLiteral("tbl"), table.info.name}, {kUserId, uid}});
        rows = co_await fetching;
    } catch (const BackendError &e) {
        if (e.httpStatus() != 404)
            throw;
        qCDebug(lcSync) << "the project keeps no removed rows; its schema is older";
    }
    for (const QJsonValue &v : rows)
        ids.insert(v.toObject().value(QLatin1String("id")).toString());
    co_return ids;
}

// The server's row joined with what changed here; the result is kept here,
// the row becomes the base, and what is left to send is now made on it.
// False when nothing is held to merge with.
QCoro::Task<bool> SyncService::mergeIn(SyncedTable &table, QString uid, std::any remote, QJsonObject row) {
    QPointer<SyncService> self(this);
    const QString id = SyncRows::rowId(row);
    const qint64 rev = SyncRows::rowRev(row);
    const std::optional<SyncBase::Copy> baseCopy = table.base().copy(id, uid);
    const std::optional<MergeOutcome> merged =
        table.merge(baseCopy ? std::optional<QJsonObject>(baseCopy->row) : std::nullopt, remote);
    if (!merged)
        co_return false;
    if (!merged->equalsLocal) {
        auto saving = table.save(merged->equalsRemote ? remote : merged->record);
        co_await saving;
        if (!self)
            co_return true;
    }
    auto storing = table.base().store(id, uid, rev, row);
    co_await storing;
    if (!self)
        co_return true;
    Outbox &outbox = table.outbox();
    if (merged->equalsRemote) {
        outbox.drop(id);
        table.failed.remove(id);
    } else {
        outbox.rebase(id, rev);
    }
    if (merged->conflicted) {
        const QString title = merged->title.isEmpty() ? tr("Namnlös") : merged->title;
        QString text = tr("”%1” ändrades på två enheter. Båda versionerna finns kvar.").arg(title);
        if (merged->localTitle && *merged->localTitle != merged->title)
            text += u' ' + tr("Namnet här var ”%1”.").arg(*merged->localTitle);
        qCInfo(lcSync) << "merged" << id << "of" << table.info.name << "with a conflict";
        emit told(text);
    }
    co_return true;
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
    // What the feed could not say is fetched by a pull, which passes over
    // (and tells of) the row it cannot read; a stream of such messages
    // costs one pull every few seconds at most.
    if (RealtimeConnection *connection = client().realtime(); connection && connection != m_watchedFeed) {
        m_watchedFeed = connection;
        connect(connection, &RealtimeConnection::unreadableMessage, this, [this] {
            if (!m_unreadableFeedTimer.isActive())
                m_unreadableFeedTimer.start();
        });
    }
}

RealtimeChannel *SyncService::openChannel(SyncedTable &table, const QString &uid) {
    QPointer<SyncService> self(this);
    RealtimeChannel *channel = client().channel(table.info.channelPrefix + uid);
    channel->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), table.info.name,
                               QStringLiteral("user_id=eq.") + uid, [self, &table](const RowChange &c) {
                                   if (self)
                                       self->takeChange(table, c);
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
        auto writing = pending->op == Outbox::Op::Save ? upload(table, uid, id, pending->change)
                                                       : removeRemote(table, uid, id, pending->change);
        co_await writing;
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

namespace {
// How often one upload fetches, merges and tries again before it waits for
// the next retry: another device writing as fast each time.
constexpr int kWriteAttempts = 5;
const QString kWritten = QStringLiteral("rev,updated_at");
} // namespace

// Written only on the version merged last: an update names it, an insert
// needs the id free. When another device wrote first, its row is fetched,
// merged and the write tried again on it.
QCoro::Task<> SyncService::upload(SyncedTable &table, QString uid, QString id, quint64 change) {
    QPointer<SyncService> self(this);
    SyncBase &base = table.base();
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        // Built before the first wait: the row is the record as it is now.
        std::optional<QJsonObject> row = table.upload(id, uid);
        if (!row) {
            table.outbox().drop(id);
            co_return;
        }
        const std::optional<qint64> known = base.rev(id, uid);
        QJsonArray written;
        if (known) {
            QJsonObject changes = *row;
            changes.remove(QStringLiteral("id"));
            auto updating = client().updateWhere(
                table.info.name,
                {{QStringLiteral("id"), id}, {kUserId, uid}, {QStringLiteral("rev"), QString::number(*known)}},
                changes, kWritten);
            written = co_await updating;
        } else {
            auto inserting = client().insertNew(table.info.name, *row, kWritten);
            written = co_await inserting;
        }
        if (!self)
            co_return;
        if (written.size() == 1) {
            const QJsonObject answer = written.first().toObject();
            QJsonObject accepted = *row;
            accepted.insert(QStringLiteral("rev"), answer.value(QLatin1String("rev")));
            accepted.insert(QStringLiteral("updated_at"), answer.value(QLatin1String("updated_at")));
            const qint64 rev = SyncRows::rowRev(accepted);
            auto storing = base.store(id, uid, rev, accepted);
            co_await storing;
            if (!self)
                co_return;
            table.outbox().accepted(id, change, rev);
            co_return;
        }
        // Another device wrote first, or removed it.
        auto fetching = client().select(table.info.name, table.info.columns, {{QStringLiteral("id"), id}});
        const QJsonArray remote = co_await fetching;
        if (!self)
            co_return;
        if (remote.isEmpty()) {
            if (!known)
                throw BackendError(tr("Servern tog inte emot ”%1”: id:t används redan.").arg(id), 409);
            // Removed elsewhere while it was changed here: kept, and sent again.
            auto forgetting = base.forget(id);
            co_await forgetting;
            if (!self)
                co_return;
            m_notice = tr("”%1” togs bort på en annan enhet men hade ändringar här. Den finns kvar.")
                           .arg(row->value(table.info.titleColumn).toString());
            continue;
        }
        const QJsonObject remoteRow = remote.first().toObject();
        const QJsonValue unreadable = remoteRow.value(SupabaseClient::kUnreadableColumn);
        if (!unreadable.isUndefined())
            throw BackendError(table.info.unreadableText(remoteRow.value(table.info.titleColumn).toString(),
                                                         unreadable.toString()),
                               422);
        std::any record = table.read(remoteRow);
        auto merging = mergeIn(table, uid, record, remoteRow);
        const bool held = co_await merging;
        if (!self)
            co_return;
        if (!held || !table.outbox().contains(id))
            co_return; // the server's copy was the whole result
    }
    throw BackendError(tr("”%1” ändrades hela tiden på en annan enhet; försöker igen.").arg(id), 503);
}

// Removed only at the version this device knows: a change made elsewhere
// since then is kept, here too.
QCoro::Task<> SyncService::removeRemote(SyncedTable &table, QString uid, QString id, quint64 change) {
    QPointer<SyncService> self(this);
    SyncBase &base = table.base();
    const std::optional<qint64> known = base.rev(id, uid);
    QList<SupabaseClient::Filter> filters{{QStringLiteral("id"), id}, {kUserId, uid}};
    if (known)
        filters.append({QStringLiteral("rev"), QString::number(*known)});
    auto removing = client().removeWhere(table.info.name, filters, QStringLiteral("id"));
    const QJsonArray removed = co_await removing;
    if (!self)
        co_return;
    if (removed.isEmpty() && known) {
        auto fetching = client().select(table.info.name, table.info.columns, {{QStringLiteral("id"), id}});
        const QJsonArray remote = co_await fetching;
        if (!self)
            co_return;
        if (!remote.isEmpty()) {
            const QJsonObject row = remote.first().toObject();
            std::any record = table.read(row);
            auto saving = table.save(record);
            co_await saving;
            if (!self)
                co_return;
            auto storing = base.store(id, uid, SyncRows::rowRev(row), row);
            co_await storing;
            if (!self)
                co_return;
            table.outbox().drop(id);
            m_notice = tr("”%1” ändrades på en annan enhet och togs därför inte bort.")
                           .arg(row.value(table.info.titleColumn).toString());
            co_return;
        }
    }
    auto forgetting = base.forget(id);
    co_await forgetting;
    if (!self)
        co_return;
    table.outbox().accepted(id, change, std::nullopt);
}

// ---- realtime ----------------------------------------------------------------

// Changes are taken one at a time, so that no later one is stored before an
// earlier one has been; their order is then decided by version alone.
void SyncService::takeChange(SyncedTable &table, RowChange change) {
    table.feed.append(std::move(change));
    if (!table.feeding)
        startDetached(drainFeed(table));
}

QCoro::Task<> SyncService::drainFeed(SyncedTable &table) {
    QPointer<SyncService> self(this);
    table.feeding = true;
    while (!table.feed.isEmpty()) {
        RowChange change = table.feed.takeFirst();
        auto applying = applyChange(table, std::move(change));
        co_await applying;
        if (!self)
            co_return;
    }
    table.feeding = false;
}

// A row at a version this device already has (its own write coming back, or
// an older change arriving late) changes nothing. A newer one is taken, or
// merged with what is waiting to go up. A removal is taken only once the
// server confirms the row is gone, and only for a version known here.
QCoro::Task<> SyncService::applyChange(SyncedTable &table, RowChange change) {
    QPointer<SyncService> self(this);
    QString failure;
    try {
        if (!m_auth.isLoggedIn())
            co_return;
        const QString uid = userId();
        Outbox &outbox = table.outbox();
        SyncBase &base = table.base();
        if (change.kind == RowChange::Kind::Delete) {
            const QString id = change.oldRow.value(QLatin1String("id")).toString();
            const std::optional<qint64> known = id.isEmpty() ? std::nullopt : base.rev(id, uid);
            if (!known)
                co_return;
            const QJsonValue oldRev = change.oldRow.value(QLatin1String("rev"));
            if (oldRev.isDouble() && oldRev.toDouble() < double(*known))
                co_return;
            auto fetching = client().select(table.info.name, table.info.columns, {{QStringLiteral("id"), id}});
            const QJsonArray still = co_await fetching;
            if (!self)
                co_return;
            if (!still.isEmpty()) {
                // Not removed after all: the row is news like any other.
                change.kind = RowChange::Kind::Update;
                change.newRow = still.first().toObject();
            } else {
                const auto pending = outbox.entry(id);
                if (pending && pending->op == Outbox::Op::Save) {
                    // Changed here: kept, and sent again.
                    auto forgetting = base.forget(id);
                    co_await forgetting;
                    if (self)
                        startDetached(push(table, id));
                    co_return;
                }
                if (pending)
                    outbox.drop(id);
                auto removing = table.remove(id);
                co_await removing;
                if (!self)
                    co_return;
                auto forgetting = base.forget(id);
                co_await forgetting;
                co_return;
            }
        }
        const QJsonObject row = change.newRow;
        const QString id = SyncRows::rowId(row);
        const qint64 rev = SyncRows::rowRev(row);
        const std::optional<qint64> known = base.rev(id, uid);
        if (known && rev <= *known)
            co_return;
        std::any record = table.read(row);
        const auto pending = outbox.entry(id);
        if (pending && pending->op == Outbox::Op::Remove)
            co_return; // the removal is conditional on the version before; it learns of this one
        if (pending) {
            auto merging = mergeIn(table, uid, record, row);
            co_await merging;
            if (self && outbox.contains(id))
                startDetached(push(table, id));
            co_return;
        }
        auto saving = table.save(std::move(record));
        co_await saving;
        if (!self)
            co_return;
        auto storing = base.store(id, uid, rev, row);
        co_await storing;
    } catch (...) {
        failure = describeFailure(std::current_exception());
        qCWarning(lcSync) << "a change from" << table.info.name << "was not stored:" << failure;
    }
    if (self && !failure.isNull()) {
        m_notice = failure;
        refreshStatus();
    }
}
