#include "sync_service.h"

#include "backend/supabase_client.h"
#include "services/auth_service.h"
#include "services/sync_rows.h"
#include "util/corvala_error.h"
#include "util/start_detached.h"

namespace {

// A pull that a newer reconnect has made pointless; it stops quietly.
struct Superseded {};

const QString kMaps = QStringLiteral("maps");
const QString kTemplates = QStringLiteral("user_templates");
const QString kUserId = QStringLiteral("user_id");
const QString kMapColumns = QStringLiteral("id, title, data, updated_at");
const QString kTemplateColumns = QStringLiteral("id, name, description, snapshot, updated_at");
const SaveOptions kSilent{.silent = true};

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
    : QObject(parent), m_auth(auth), m_maps(maps), m_templates(templates) {
    m_maps.onSaved = [this](MapPtr map) { return _pushMap(std::move(map)); };
    m_maps.onDeleted = [this](QString id) { return _deleteRemoteMap(std::move(id)); };
    m_templates.onSaved = [this](TemplatePtr tpl) { return _pushTemplate(std::move(tpl)); };
    m_templates.onDeleted = [this](QString id) { return _deleteRemoteTemplate(std::move(id)); };
    _sb().onAuthStateChange(this, [this](AuthEvent) { _requestReconnect(Wanted::Reconnect); });
    _requestReconnect(Wanted::Reconnect);
}

SyncService::~SyncService() {
    m_maps.onSaved = nullptr;
    m_maps.onDeleted = nullptr;
    m_templates.onSaved = nullptr;
    m_templates.onDeleted = nullptr;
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
    QString failure;
    bool superseded = false;
    try {
        co_await _initialPull();
        if (!self)
            co_return;
        _subscribeRealtime();
    } catch (const Superseded &) {
        superseded = true;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || superseded)
        co_return;
    if (failure.isNull())
        _setStatus(Status::Idle);
    else
        _setStatus(Status::Error, failure);
}

// After the realtime connection came back: what the other devices changed
// while it was down arrived on no channel, so it is fetched. The channels
// stay open; a change delivered during the pull is merged by the same rule.
QCoro::Task<> SyncService::_pullAgain() {
    QPointer<SyncService> self(this);
    if (!m_auth.isLoggedIn() || !m_mapsChannel)
        co_return;
    QString failure;
    bool superseded = false;
    try {
        co_await _initialPull();
    } catch (const Superseded &) {
        superseded = true;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self || superseded)
        co_return;
    if (failure.isNull())
        _setStatus(Status::Idle);
    else
        _setStatus(Status::Error, failure);
}

QCoro::Task<> SyncService::_disconnect() {
    QPointer<SyncService> self(this);
    if (m_mapsChannel) {
        RealtimeChannel *ch = m_mapsChannel;
        m_mapsChannel = nullptr;
        co_await _sb().removeChannel(ch);
        if (!self)
            co_return;
    }
    if (m_templatesChannel) {
        RealtimeChannel *ch = m_templatesChannel;
        m_templatesChannel = nullptr;
        co_await _sb().removeChannel(ch);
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
    auto maps = _pullTable(kMaps, kMapColumns, uid, m_maps, &SyncRows::mapFromRow, &SyncService::_uploadMap,
                           current);
    co_await maps;
    if (!current())
        co_return;
    auto templates = _pullTable(kTemplates, kTemplateColumns, uid, m_templates, &SyncRows::templateFromRow,
                                &SyncService::_uploadTemplate, current);
    co_await templates;
    if (!current())
        co_return;
    m_pullDone = true;
}

// One table's part of the pull. A row newer than the local copy replaces it;
// then every local item that has no row, or only an older one, goes up, so
// that an upload that failed earlier is not left waiting for the next edit.
template <typename Record>
QCoro::Task<> SyncService::_pullTable(QString table, QString columns, QString uid, RecordRepo<Record> &repo,
                                      std::shared_ptr<Record> (*fromRow)(const QJsonObject &),
                                      QCoro::Task<> (SyncService::*upload)(std::shared_ptr<Record>),
                                      std::function<bool()> current) {
    const QList<SupabaseClient::Filter> byUser{{kUserId, uid}};
    auto fetching = _sb().selectAll(table, columns, byUser);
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
        std::shared_ptr<Record> record = fromRow(row);
        const std::shared_ptr<Record> local = repo.byId(id);
        if (!local || local->updatedAt < at) {
            co_await repo.save(record, kSilent);
            if (!current())
                co_return;
        }
    }
    const QList<std::shared_ptr<Record>> records = repo.all();
    for (const std::shared_ptr<Record> &record : records) {
        const auto row = rowTimes.constFind(record->id);
        if (row != rowTimes.cend() && *row >= record->updatedAt)
            continue;
        co_await (this->*upload)(record);
        if (!current())
            co_return;
    }
}

void SyncService::_subscribeRealtime() {
    const QString uid = _userId();
    const QString filter = QStringLiteral("user_id=eq.") + uid;
    QPointer<SyncService> self(this);

    RealtimeChannel *maps = _sb().channel(QStringLiteral("public:maps:user=") + uid);
    maps->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), kMaps, filter, [self](const RowChange &c) {
        if (self)
            startDetached(self->_onMapEvent(c));
    });
    _watchRejoin(maps);
    maps->subscribe();
    m_mapsChannel = maps;

    RealtimeChannel *templates = _sb().channel(QStringLiteral("public:templates:user=") + uid);
    templates->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), kTemplates, filter,
                                 [self](const RowChange &c) {
                                     if (self)
                                         startDetached(self->_onTemplateEvent(c));
                                 });
    _watchRejoin(templates);
    templates->subscribe();
    m_templatesChannel = templates;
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

QCoro::Task<> SyncService::_pushMap(MapPtr map) {
    if (!m_auth.isLoggedIn() || !m_pullDone)
        co_return;
    co_await _uploadMap(std::move(map));
}

QCoro::Task<> SyncService::_pushTemplate(TemplatePtr tpl) {
    if (!m_auth.isLoggedIn() || !m_pullDone)
        co_return;
    co_await _uploadTemplate(std::move(tpl));
}

QCoro::Task<> SyncService::_uploadMap(MapPtr map) {
    // Built before the first wait: the row is the map as it was saved.
    co_await _upsertRow(kMaps, SyncRows::mapRow(*map, _userId()));
}

QCoro::Task<> SyncService::_uploadTemplate(TemplatePtr tpl) {
    co_await _upsertRow(kTemplates, SyncRows::templateRow(*tpl, _userId()));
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
    if (failure.isNull())
        _setStatus(Status::Idle);
    else
        _setStatus(Status::Error, failure);
}

QCoro::Task<> SyncService::_deleteRemoteMap(QString id) { co_await _deleteRemote(kMaps, std::move(id)); }

QCoro::Task<> SyncService::_deleteRemoteTemplate(QString id) { co_await _deleteRemote(kTemplates, std::move(id)); }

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

QCoro::Task<> SyncService::_onMapEvent(RowChange change) {
    QPointer<SyncService> self(this);
    QString failure;
    try {
        if (change.kind == RowChange::Kind::Delete) {
            const QString id = change.oldRow.value(QLatin1String("id")).toString();
            if (!id.isEmpty())
                co_await m_maps.remove(id, kSilent);
        } else {
            const QString id = SyncRows::rowId(change.newRow);
            const DateTime at = SyncRows::rowTime(change.newRow);
            const MapPtr local = m_maps.byId(id);
            if (!local || local->updatedAt < at) {
                MapPtr map = SyncRows::mapFromRow(change.newRow);
                co_await m_maps.save(map, kSilent);
            }
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (self && !failure.isNull())
        _setStatus(Status::Error, failure);
}

QCoro::Task<> SyncService::_onTemplateEvent(RowChange change) {
    QPointer<SyncService> self(this);
    QString failure;
    try {
        if (change.kind == RowChange::Kind::Delete) {
            const QString id = change.oldRow.value(QLatin1String("id")).toString();
            if (!id.isEmpty())
                co_await m_templates.remove(id, kSilent);
        } else {
            TemplatePtr tpl = SyncRows::templateFromRow(change.newRow);
            const TemplatePtr local = m_templates.byId(tpl->id);
            if (!local || local->updatedAt < tpl->updatedAt)
                co_await m_templates.save(tpl, kSilent);
        }
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (self && !failure.isNull())
        _setStatus(Status::Error, failure);
}
