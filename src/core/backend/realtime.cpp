// SPDX-License-Identifier: Apache-2.0

#include "realtime.h"

#include "util/log.h"

#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>
#include <chrono>
#include <qcoro/qcorosignal.h>

using namespace std::chrono_literals;

namespace {
// Bounds two waits: for the reply to a join (m_joinTimeout) and for leaveFinished in leave().
constexpr int pushTimeoutMs = 10'000;
// A missing answer is noticed at the next tick, so a dead peer is found about two intervals, 50 s,
// after the last good exchange at worst.
constexpr int heartbeatMs = 25'000;
} // namespace

// Both callers pass their own m_tries++, so the waits run 1 s, 2 s, 5 s and then 10 s for every
// later try. A negative count is read as 0 and cannot index before the table.
int RealtimeConnection::backoffMs(int tries) {
    static constexpr int steps[] = {1000, 2000, 5000};
    return tries < 3 ? steps[qMax(tries, 0)] : 10'000;
}

// ---- channel ---------------------------------------------------------------

RealtimeChannel::RealtimeChannel(QString name, RealtimeConnection *connection)
    : QObject(connection), m_name(std::move(name)), m_connection(connection) {
    m_rejoinTimer.setSingleShot(true);
    connect(&m_rejoinTimer, &QTimer::timeout, this, [this] {
        // The connection may have dropped while the timer ran. Nothing is lost by skipping the
        // join then: the connected handler joins every wanted channel.
        if (m_wanted && m_connection && m_connection->isOpen())
            sendJoin();
    });
    m_joinTimeout.setSingleShot(true);
    m_joinTimeout.setInterval(pushTimeoutMs);
    connect(&m_joinTimeout, &QTimer::timeout, this, [this] {
        // No answer: give the join up and try again later.
        if (m_state == State::Joining && m_connection)
            m_connection->push(topic(), QStringLiteral("phx_leave"), {}, m_joinRef);
        // Leaving Joining also shuts out a late answer, since handle() takes a join reply only in
        // that state.
        setState(State::Errored);
        scheduleRejoin();
    });
}

// Bindings reach the server only inside the join payload, and get their id from its reply; until
// then the id is -1 and no change is delivered to them. The event is upper-cased because handle()
// compares it with upper-cased server text.
RealtimeChannel &RealtimeChannel::onPostgresChanges(const QString &event, const QString &schema, const QString &table,
                                                    const QString &filter, Callback callback) {
    m_bindings.append({event.toUpper(), schema, table, filter, std::move(callback), -1});
    return *this;
}

void RealtimeChannel::subscribe() {
    if (m_wanted)
        return;
    // Set before the socket is opened, because the connected handler joins only wanted channels.
    // It stays true through drops and errors until leave() clears it, which is what makes the
    // channel rejoin by itself.
    m_wanted = true;
    if (!m_connection)
        return;
    if (m_connection->isOpen())
        sendJoin();
    else
        m_connection->ensureOpen(); // joins once open
}

void RealtimeChannel::setState(State s) {
    if (m_state == s)
        return;
    // Stored before the signal, so that a slot asking state() sees the new value.
    m_state = s;
    emit stateChanged(s);
}

// Used for the first join and every rejoin. The whole binding list is sent each time, in the order
// added, which handle() relies on when it pairs the reply with the bindings by position.
void RealtimeChannel::sendJoin() {
    if (!m_connection)
        return;
    QJsonArray changes;
    for (const Binding &b : std::as_const(m_bindings)) {
        QJsonObject o{{"event", b.event}, {"schema", b.schema}, {"table", b.table}};
        // A null filter is refused by the server; no filter means none sent.
        if (!b.filter.isEmpty())
            o.insert(QStringLiteral("filter"), b.filter);
        changes.append(o);
    }
    QJsonObject payload{{"config", QJsonObject{{"broadcast", QJsonObject{{"ack", false}, {"self", false}}},
                                               {"presence", QJsonObject{{"key", ""}, {"enabled", false}}},
                                               {"postgres_changes", changes},
                                               {"private", false}}}};
    if (!m_connection->accessToken().isEmpty())
        payload.insert(QStringLiteral("access_token"), m_connection->accessToken());
    // When the join comes from the connected handler, a rejoin still pending would send a second
    // one.
    m_rejoinTimer.stop();
    setState(State::Joining);
    // The join's own ref becomes the join_ref of everything after it.
    m_joinRef = m_connection->push(topic(), QStringLiteral("phx_join"), payload, QString());
    m_joinTimeout.start();
}

// A second failure during the same wait changes nothing, so a phx_error followed by a phx_close
// uses up one back-off step, not two. A channel that has been left is not wanted and never gets a
// timer here.
void RealtimeChannel::scheduleRejoin() {
    if (!m_wanted || m_rejoinTimer.isActive())
        return;
    m_rejoinTimer.start(RealtimeConnection::backoffMs(m_tries++));
}

// Both timers stop because neither a reply nor a rejoin is possible without a socket.
void RealtimeChannel::connectionLost() {
    m_joinTimeout.stop();
    m_rejoinTimer.stop();
    // No answer to the leave can come any more; the signal frees leave() at once instead of after
    // its 10 s limit.
    if (m_state == State::Leaving) {
        setState(State::Closed);
        emit leaveFinished();
        return;
    }
    if (m_state != State::Closed)
        setState(State::Errored);
    // The connection rejoins wanted channels once it is back.
}

// A closed or errored channel needs no push: its next sendJoin() reads the current token.
void RealtimeChannel::pushToken(const QString &token) {
    if (m_state == State::Joined && m_connection && !token.isEmpty())
        m_connection->push(topic(), QStringLiteral("access_token"), {{"access_token", token}}, m_joinRef);
}

// onText() has already matched the topic, but a topic outlives a single join. If the channel has
// rejoined with ref 7, a phx_close with join_ref 3 belongs to the old join and is dropped, while
// one with a null join_ref is let through.
void RealtimeChannel::handle(const QJsonValue &joinRef, const QJsonValue &ref, const QString &event,
                             const QJsonObject &payload) {
    // Messages of an earlier join of this channel are stale.
    if (joinRef.isString() && joinRef.toString() != m_joinRef && event.startsWith(QLatin1String("phx_")))
        return;

    if (event == QLatin1String("phx_reply")) {
        const bool ok = payload.value(QLatin1String("status")).toString() == QLatin1String("ok");
        const QJsonObject response = payload.value(QLatin1String("response")).toObject();
        // Any status ends the leave, refusals included. The check for an empty m_leaveRef keeps a
        // reply without a ref, which reads as an empty string, from passing as the answer to a
        // leave that was never sent.
        if (ref.toString() == m_leaveRef && !m_leaveRef.isEmpty()) {
            m_leaveRef.clear();
            setState(State::Closed);
            emit leaveFinished();
            return;
        }
        // Replies to other pushes, such as a new access token, end here, and so does a join reply
        // that comes after the timeout.
        if (ref.toString() != m_joinRef || m_state != State::Joining)
            return;
        m_joinTimeout.stop();
        if (!ok) {
            setState(State::Errored);
            emit systemMessage(QStringLiteral("error"), response.value(QLatin1String("reason")).toString());
            scheduleRejoin();
            return;
        }
        // The server lists the subscriptions in the order asked, each with
        // the id that its change messages carry.
        const QJsonArray given = response.value(QLatin1String("postgres_changes")).toArray();
        for (qsizetype i = 0; i < m_bindings.size(); ++i) {
            Binding &b = m_bindings[i];
            // Past the end of the array, at() gives an undefined value and so an empty object: a
            // list that is too short shows up as a mismatch.
            const QJsonObject g = given.at(i).toObject();
            const bool same = g.value(QLatin1String("event")).toString().toUpper() == b.event
                              && g.value(QLatin1String("schema")).toString() == b.schema
                              && g.value(QLatin1String("table")).toString() == b.table
                              && g.value(QLatin1String("filter")).toString() == b.filter;
            // An id of -1 shuts the binding out of delivery below; a matching entry without an id
            // gets the same value.
            b.id = same ? qint64(g.value(QLatin1String("id")).toDouble(-1)) : -1;
            if (!same) {
                emit systemMessage(QStringLiteral("error"),
                                   QStringLiteral("mismatch between server and client bindings for postgres changes"));
            }
        }
        // Only a confirmed join resets the back-off, so a server that keeps refusing is asked at
        // growing intervals.
        m_tries = 0;
        setState(State::Joined);
        return;
    }
    if (event == QLatin1String("phx_close")) {
        if (m_state == State::Leaving) {
            m_leaveRef.clear();
            setState(State::Closed);
            emit leaveFinished();
            return;
        }
        // The server ended the channel (token expired, replaced...): rejoin.
        m_joinTimeout.stop();
        setState(State::Errored);
        scheduleRejoin();
        return;
    }
    if (event == QLatin1String("phx_error")) {
        m_joinTimeout.stop();
        if (m_state == State::Leaving) {
            setState(State::Closed);
            emit leaveFinished();
            return;
        }
        setState(State::Errored);
        scheduleRejoin();
        return;
    }
    if (event == QLatin1String("system")) {
        emit systemMessage(payload.value(QLatin1String("status")).toString(),
                           payload.value(QLatin1String("message")).toString());
        return;
    }
    // Ids are known only once the join reply has been read, so changes are taken in the Joined
    // state alone.
    if (event == QLatin1String("postgres_changes") && m_state == State::Joined) {
        const QJsonArray ids = payload.value(QLatin1String("ids")).toArray();
        const QJsonObject data = payload.value(QLatin1String("data")).toObject();
        const QString type = data.value(QLatin1String("type")).toString().toUpper();
        RowChange change;
        if (type == QLatin1String("INSERT"))
            change.kind = RowChange::Kind::Insert;
        else if (type == QLatin1String("UPDATE"))
            change.kind = RowChange::Kind::Update;
        else if (type == QLatin1String("DELETE"))
            change.kind = RowChange::Kind::Delete;
        else
            return;
        change.schema = data.value(QLatin1String("schema")).toString();
        change.table = data.value(QLatin1String("table")).toString();
        change.newRow = data.value(QLatin1String("record")).toObject();
        change.oldRow = data.value(QLatin1String("old_record")).toObject();
        // Callbacks may remove this channel; work from copies.
        const QList<Binding> bindings = m_bindings;
        // A callback may also destroy the channel, after which no member may be touched.
        QPointer<RealtimeChannel> self(this);
        for (const Binding &b : bindings) {
            // The server names the subscriptions a change belongs to: with ids [5, 9], the
            // bindings holding 5 and 9 are called, in the order they were added.
            if (b.id < 0 || !ids.contains(QJsonValue(double(b.id))))
                continue;
            if (b.event != QLatin1String("*") && b.event != type)
                continue;
            b.callback(change);
            if (!self)
                return;
        }
    }
}

QCoro::Task<> RealtimeChannel::leave() {
    // Cleared first, so that neither a timer nor a reconnect during the wait joins the channel
    // again.
    m_wanted = false;
    m_rejoinTimer.stop();
    m_joinTimeout.stop();
    // Without a join on an open socket the server has nothing to end, so there is no answer to
    // wait for.
    if (!m_connection || !m_connection->isOpen() || (m_state != State::Joined && m_state != State::Joining)) {
        setState(State::Closed);
        co_return;
    }
    setState(State::Leaving);
    m_leaveRef = m_connection->push(topic(), QStringLiteral("phx_leave"), {}, m_joinRef);
    QPointer<RealtimeChannel> self(this);
    // Resumes on the server's answer, a lost connection or the time limit; the outcome is not
    // looked at, since the channel counts as closed in each case.
    co_await qCoro(this, &RealtimeChannel::leaveFinished, std::chrono::milliseconds(pushTimeoutMs));
    if (self)
        setState(State::Closed);
}

// ---- connection ------------------------------------------------------------

RealtimeConnection::RealtimeConnection(QUrl endpoint, QString key, QObject *parent)
    : QObject(parent), m_endpoint(std::move(endpoint)), m_key(std::move(key)),
      m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)) {
    m_heartbeat.setInterval(heartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &RealtimeConnection::sendHeartbeat);
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &RealtimeConnection::ensureOpen);
    // With no channel left the socket is closed after a while, as the
    // official client does.
    m_idleClose.setSingleShot(true);
    m_idleClose.setInterval(2 * heartbeatMs);
    connect(&m_idleClose, &QTimer::timeout, this, [this] {
        // Checked again when the timer fires, although channel() also stops it.
        if (m_channels.isEmpty())
            m_socket->close();
    });
    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_connecting = false;
        m_tries = 0;
        // A ref left from an earlier socket would make the first tick take the new connection for
        // dead.
        m_pendingHeartbeat.clear();
        m_heartbeat.start();
        emit opened();
        for (RealtimeChannel *c : std::as_const(m_channels))
            if (c->m_wanted)
                c->sendJoin();
    });
    connect(m_socket, &QWebSocket::disconnected, this, &RealtimeConnection::onDisconnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &RealtimeConnection::onText);
}

RealtimeConnection::~RealtimeConnection() {
    // Cut off first: abort() can emit disconnected, and onDisconnected() must not run on an object
    // being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool RealtimeConnection::isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

QList<RealtimeChannel *> RealtimeConnection::channels() const { return m_channels; }

// The connection owns the channel, as its parent. Nothing is sent or opened until subscribe().
// Names are not checked for duplicates: each call makes a new channel, and onText() hands a
// message to all that share its topic.
RealtimeChannel *RealtimeConnection::channel(const QString &name) {
    auto *c = new RealtimeChannel(name, this);
    m_channels.append(c);
    m_idleClose.stop();
    return c;
}

QCoro::Task<> RealtimeConnection::removeChannel(RealtimeChannel *channel) {
    // Covers a second removal of the same channel as well, once the first has taken it off the
    // list.
    if (!channel || !m_channels.contains(channel))
        co_return;
    // The leave can take up to 10 s, in which the connection, the channel or both may be
    // destroyed.
    QPointer<RealtimeConnection> self(this);
    QPointer<RealtimeChannel> ch(channel);
    auto leaving = channel->leave();
    co_await leaving;
    if (!self)
        co_return;
    m_channels.removeOne(channel);
    // Deferred, since a signal of the channel may still be on the call stack.
    if (ch)
        ch->deleteLater();
    if (m_channels.isEmpty())
        m_idleClose.start();
}

void RealtimeConnection::setAccessToken(const QString &token) {
    if (token == m_token)
        return;
    m_token = token;
    // After sign-out the joined channels are sent the public key, because pushToken() ignores an
    // empty token.
    for (RealtimeChannel *c : std::as_const(m_channels))
        c->pushToken(token.isEmpty() ? m_key : token);
}

void RealtimeConnection::ensureOpen() {
    // isOpen() is false until the handshake is done; m_connecting covers that time, so several
    // subscribe() calls share one attempt.
    if (m_connecting || isOpen())
        return;
    m_connecting = true;
    QUrl url = m_endpoint;
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    // An endpoint path of "/base/" becomes "/base/realtime/v1/websocket", without a doubled slash.
    QString path = url.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/realtime/v1/websocket"));
    // The key is percent-encoded by hand so that a '&' or '+' in it cannot alter the query.
    url.setQuery(QStringLiteral("apikey=") + QString::fromLatin1(QUrl::toPercentEncoding(m_key))
                     + QStringLiteral("&vsn=2.0.0"),
                 QUrl::StrictMode);
    m_socket->open(url);
}

void RealtimeConnection::onDisconnected() {
    m_connecting = false;
    m_heartbeat.stop();
    m_pendingHeartbeat.clear();
    emit closed();
    // connectionLost() emits signals whose slots may add or remove channels, so the loop runs over
    // a copy.
    const QList<RealtimeChannel *> channels = m_channels;
    bool anyWanted = false;
    for (RealtimeChannel *c : channels) {
        c->connectionLost();
        anyWanted = anyWanted || c->m_wanted;
    }
    // After an idle close nothing is wanted and the socket stays shut; the next subscribe() opens
    // it. The channels' own back-off is separate from this one.
    if (anyWanted && !m_reconnect.isActive())
        m_reconnect.start(backoffMs(m_tries++));
}

void RealtimeConnection::sendHeartbeat() {
    if (!isOpen())
        return;
    // With the default interval, a heartbeat sent at 25 s and still unanswered at 50 s ends the
    // connection; onDisconnected() then arranges the reconnect.
    if (!m_pendingHeartbeat.isEmpty()) {
        // The last one was never answered: the connection is dead.
        m_pendingHeartbeat.clear();
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("heartbeat timeout"));
        // A dead peer may never complete the close handshake.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
        return;
    }
    m_pendingHeartbeat = push(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, QString());
}

// Refs come from one counter for all channels, so a reply's ref points to a single push on this
// connection. An empty joinRef goes out as null, as for a join or a heartbeat. While the socket is
// not open the frame is dropped, not queued, yet a ref is still returned.
QString RealtimeConnection::push(const QString &topic, const QString &event, const QJsonObject &payload,
                                 const QString &joinRef) {
    const QString ref = QString::number(++m_ref);
    const QJsonArray frame{joinRef.isEmpty() ? QJsonValue() : QJsonValue(joinRef), ref, topic, event, payload};
    if (isOpen())
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    return ref;
}

void RealtimeConnection::onText(const QString &text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCWarning(lcSync) << "a realtime message could not be read:" << error.errorString();
        emit unreadableMessage();
        return;
    }
    const QJsonArray frame = doc.array();
    // Also drops valid JSON that is not an array, since array() is then empty.
    if (frame.size() != 5)
        return;
    const QJsonValue joinRef = frame[0], ref = frame[1];
    const QString topic = frame[2].toString(), event = frame[3].toString();
    const QJsonObject payload = frame[4].toObject();
    // Heartbeat replies use a topic of their own and never reach a channel.
    if (topic == QLatin1String("phoenix")) {
        if (ref.toString() == m_pendingHeartbeat)
            m_pendingHeartbeat.clear();
        return;
    }
    // Callbacks run inside handle() and may change the list; the contains() check skips a channel
    // removed earlier in the same pass.
    const QList<RealtimeChannel *> channels = m_channels;
    for (RealtimeChannel *c : channels)
        if (c->topic() == topic && m_channels.contains(c))
            c->handle(joinRef, ref, event, payload);
}
