// SPDX-License-Identifier: Apache-2.0

#include "realtime.h"

#include "jwt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Phoenix closes a socket that has said nothing for a minute.
constexpr qint64 idleLimitMs = 60'000;

// Speaks the Phoenix channel protocol over WebSockets and turns rows of localbase.changes into
// postgres_changes messages. A client joins a topic with a token and a list of subscriptions; the
// token's claims stay with the channel and later decide which rows it may see. A database
// notification leads to emptying the change table, and each change is then matched against the
// subscriptions of the connected clients. Notifications, the change table and table descriptions
// go through m_listen, while publication and visibility checks go through m_api. A channel ends
// when the client leaves or rejoins, its token expires or is replaced by a bad one, or the socket
// closes.
QString valueText(const QJsonValue &v) {
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    // Seventeen significant digits tell any two doubles apart, and whole numbers get no fraction:
    // 42 gives "42".
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    default:
        return QString::fromUtf8(QJsonDocument(v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument(v.toArray()))
                                     .toJson(QJsonDocument::Compact));
    }
}

// Applies one subscription filter to a column's value. A column that is missing from the row never
// matches, not even with neq. Numbers are compared as numbers only when the JSON value is a number
// and the wanted text parses as one: 10 is then greater than "9", while as text "10" would sort
// before "9".
bool matches(const QString &op, const QJsonValue &actual, const QString &wanted) {
    if (actual.isUndefined())
        return false;
    const QString text = valueText(actual);
    int cmp;
    bool okA = false, okB = false;
    const double a = text.toDouble(&okA), b = wanted.toDouble(&okB);
    if (actual.isDouble() && okA && okB)
        cmp = a < b ? -1 : (a > b ? 1 : 0);
    else
        cmp = text.compare(wanted);
    if (op == QLatin1String("eq"))
        return cmp == 0;
    if (op == QLatin1String("neq"))
        return cmp != 0;
    if (op == QLatin1String("lt"))
        return cmp < 0;
    if (op == QLatin1String("lte"))
        return cmp <= 0;
    if (op == QLatin1String("gt"))
        return cmp > 0;
    if (op == QLatin1String("gte"))
        return cmp >= 0;
    // An unknown operator matches nothing; join already refuses such filters.
    return false;
}

QJsonObject system(const QString &extension, bool ok, const QString &message, const QString &channel) {
    return {{"extension", extension}, {"status", ok ? "ok" : "error"}, {"message", message}, {"channel", channel}};
}

// Timers may end inside their own timeout, so they go later.
void dropTimer(QTimer *t) {
    if (t) {
        t->stop();
        // Without this, a timer awaiting deletion could still act on a newer channel that has the
        // same topic.
        t->disconnect();
        t->deleteLater();
    }
}

QJsonObject reply(bool ok, const QJsonObject &response) {
    return {{"status", ok ? "ok" : "error"}, {"response", response}};
}

} // namespace

// The WebSocket server is not told to listen here; its connections come in through accept. The
// constructor wires up what happens to a client after the handshake and starts the check for
// silent ones.
Realtime::Realtime(QByteArray secret, Db &api, QObject *parent)
    : QObject(parent), m_secret(std::move(secret)), m_api(api),
      m_server(new QWebSocketServer(QStringLiteral("localbase"), QWebSocketServer::NonSecureMode, this)),
      m_idle(new QTimer(this)) {
    connect(m_server, &QWebSocketServer::newConnection, this, [this] {
        // One signal may stand for several finished handshakes, so the queue is emptied until it
        // returns null.
        while (QWebSocket *ws = m_server->nextPendingConnection()) {
            auto *c = new Client;
            c->socket = ws;
            const QUrlQuery q(ws->requestUrl());
            // Version 2.0.0 frames messages as arrays; any other value, or none, means objects.
            // The choice holds for the whole connection.
            c->v2 = q.queryItemValue(QStringLiteral("vsn")) == QLatin1String("2.0.0");
            // Kept as the token for joins that bring no JWT of their own.
            c->connectKey = q.queryItemValue(QStringLiteral("apikey"), QUrl::FullyDecoded).toUtf8();
            c->lastSeen = QDateTime::currentMSecsSinceEpoch();
            m_clients << c;
            connect(ws, &QWebSocket::textMessageReceived, this, [this, c](const QString &t) { onMessage(c, t); });
            // Queued: a send that finds the peer gone must not free the
            // client under the feet of the loop that is sending.
            connect(
                ws, &QWebSocket::disconnected, this,
                [this, c] {
                    // The client leaves the list before it is deleted, so neither the idle check
                    // nor deliver can meet a dead pointer. Its timers must go too, because their
                    // handlers hold the same pointer.
                    m_clients.removeOne(c);
                    for (auto &ch : c->channels)
                        dropTimer(ch.expiry);
                    if (c->socket)
                        c->socket->deleteLater();
                    delete c;
                },
                Qt::QueuedConnection);
        }
    });
    connect(m_idle, &QTimer::timeout, this, [this] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Closing does not change m_clients during this loop, since the removal is queued.
        for (Client *c : std::as_const(m_clients))
            if (c->socket && now - c->lastSeen > idleLimitMs)
                c->socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("heartbeat timeout"));
    });
    // With a check every 5 seconds, a silent client is closed somewhere between 60 and about 65
    // seconds after its last message.
    m_idle->start(5000);
}

// Frees the client records and their timers, which have no parent. The sockets are children of
// m_server and go with it.
Realtime::~Realtime() {
    for (Client *c : std::as_const(m_clients)) {
        for (auto &ch : c->channels)
            dropTimer(ch.expiry);
        delete c;
    }
}

// Opens a connection of its own for listening and returns an empty string on success, otherwise
// the reason for the failure.
QString Realtime::start(const QString &conninfo, const QString &database) {
    QString err;
    if (!m_listen.open(conninfo, database, QStringLiteral("postgres"), &err))
        return err;
    DbError e;
    // Listening starts before the table is cleared. In the other order, a change committed between
    // the two statements would stay in the table with its notification missed.
    if (!m_listen.exec("listen localbase_changes", {}, &e))
        return describe(e);
    // Changes made while nobody listened are not news.
    m_listen.exec("delete from localbase.changes");
    m_notifier = new QSocketNotifier(PQsocket(m_listen.handle()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Notifications that arrive while this connection runs a query are
        // read along with its result and raise no second signal: look again
        // after every round.
        for (;;) {
            // Moves whatever has arrived on the socket into libpq without blocking; PQnotifies
            // only hands out what has been read already.
            PQconsumeInput(m_listen.handle());
            bool any = false;
            // All waiting notifications are drained and freed before one poll, since a poll takes
            // every committed change anyway: ten notifications cost one query.
            while (PGnotify *n = PQnotifies(m_listen.handle())) {
                any = true;
                PQfreemem(n);
            }
            if (!any)
                break;
            // Runs queries on the listening connection itself, which is how further notifications
            // can slip in unsignalled.
            pollChanges();
        }
    });
    return {};
}

// The WebSocket server does the handshake and takes ownership of the socket, so the caller must
// not delete it. The client then turns up in the newConnection handler.
void Realtime::accept(QTcpSocket *socket) { m_server->handleConnection(socket); }

// Writes one message in the framing the client chose when connecting. The object form has no place
// for joinRef, so it is dropped there. If the socket is already gone, nothing happens.
void Realtime::send(Client *c, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
                    const QString &event, const QJsonObject &payload) {
    if (!c->socket)
        return;
    QJsonDocument doc;
    if (c->v2)
        doc = QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload});
    else
        doc = QJsonDocument(QJsonObject{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}});
    c->socket->sendTextMessage(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
}

// Brings both framings to the same five values and then acts on the event. Heartbeats and joins
// come before the channel lookup because neither needs an existing channel; all other events do.
void Realtime::onMessage(Client *c, const QString &text) {
    // Any text counts as a sign of life, even one that is ignored below.
    c->lastSeen = QDateTime::currentMSecsSinceEpoch();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QJsonValue joinRef, ref;
    QString topic, event;
    QJsonObject payload;
    if (c->v2 && doc.isArray() && doc.array().size() == 5) {
        const QJsonArray a = doc.array();
        joinRef = a[0];
        ref = a[1];
        topic = a[2].toString();
        event = a[3].toString();
        payload = a[4].toObject();
    } else if (!c->v2 && doc.isObject()) {
        const QJsonObject o = doc.object();
        joinRef = o.value(QLatin1String("join_ref"));
        ref = o.value(QLatin1String("ref"));
        topic = o.value(QLatin1String("topic")).toString();
        event = o.value(QLatin1String("event")).toString();
        payload = o.value(QLatin1String("payload")).toObject();
    } else {
        return; // not a message of this protocol version
    }
    // An object message may come without join_ref; from here on that is an explicit null.
    if (joinRef.isUndefined())
        joinRef = QJsonValue::Null;

    if (topic == QLatin1String("phoenix") && event == QLatin1String("heartbeat")) {
        send(c, QJsonValue::Null, ref, topic, QStringLiteral("phx_reply"), reply(true, {}));
        return;
    }
    if (event == QLatin1String("phx_join")) {
        join(c, joinRef, ref, topic, payload);
        return;
    }
    auto it = c->channels.find(topic);
    if (it == c->channels.end()) {
        send(c, joinRef, ref, topic, QStringLiteral("phx_reply"), reply(false, {{"reason", "unmatched topic"}}));
        return;
    }
    if (event == QLatin1String("phx_leave")) {
        // Copied before the erase, which ends the iterator. The reply echoes the refs of this
        // message, whereas phx_close carries the ref the channel was joined with.
        const QJsonValue current = it->joinRef;
        send(c, joinRef, ref, topic, QStringLiteral("phx_reply"), reply(true, {}));
        dropTimer(it->expiry);
        c->channels.erase(it);
        send(c, current, current, topic, QStringLiteral("phx_close"), {});
        return;
    }
    if (event == QLatin1String("access_token")) {
        const QByteArray token = payload.value(QLatin1String("access_token")).toString().toUtf8();
        // Keys beginning with sb_ are not JWTs. They and an empty token leave the channel's claims
        // and timer as they are.
        if (token.isEmpty() || token.startsWith("sb_"))
            return;
        jwt::Failure why;
        const auto claims = jwt::verify(token, m_secret, &why);
        if (!claims) {
            // Erases the channel, so the iterator must not be used afterwards.
            closeChannel(c, topic,
                         why == jwt::Failure::Expired ? QStringLiteral("Token has expired 0 seconds ago")
                                                      : QStringLiteral("The token provided is not a valid JWT"));
            return;
        }
        // The new claims govern later visibility checks too, not just the expiry, so a changed
        // role takes effect with the next delivered change.
        it->claims = *claims;
        armExpiry(c, *it);
        return;
    }
    // Broadcast and presence are not served; nothing is answered.
}

// Verifies the token, checks each wanted subscription, stores the channel and only then answers.
// An existing channel of the topic is closed before the new token is looked at, so a refused
// rejoin leaves the client with no channel there.
void Realtime::join(Client *c, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
                    const QJsonObject &payload) {
    // Nine is the length of "realtime:", so "realtime:room" gives "room". The short name is used
    // only inside system messages; elsewhere the full topic is the key.
    const QString name = topic.startsWith(QLatin1String("realtime:")) ? topic.mid(9) : topic;
    // A second join of the same topic replaces the first.
    if (auto old = c->channels.find(topic); old != c->channels.end()) {
        const QJsonValue oldRef = old->joinRef;
        dropTimer(old->expiry);
        c->channels.erase(old);
        send(c, oldRef, oldRef, topic, QStringLiteral("phx_close"), {});
    }
    QByteArray token = payload.value(QLatin1String("access_token")).toString().toUtf8();
    // Without a JWT in the payload, the key from the connection's URL is verified in its place.
    if (token.isEmpty() || token.startsWith("sb_"))
        token = c->connectKey;
    jwt::Failure why;
    const auto claims = jwt::verify(token, m_secret, &why);
    if (!claims) {
        const QString reason = why == jwt::Failure::Expired ? QStringLiteral("InvalidJWTToken: Token has expired")
                               : why == jwt::Failure::MissingClaims
                                   ? QStringLiteral("InvalidJWTToken: Fields `role` and `exp` are required in JWT")
                                   : QStringLiteral("InvalidJWTToken: The token provided is not a valid JWT");
        send(c, joinRef, ref, topic, QStringLiteral("phx_reply"), reply(false, {{"reason", reason}}));
        return;
    }
    Channel ch;
    ch.topic = topic;
    ch.joinRef = joinRef;
    ch.claims = *claims;
    QJsonArray echoed;
    QStringList failures;
    const QJsonArray wanted =
        payload.value(QLatin1String("config")).toObject().value(QLatin1String("postgres_changes")).toArray();
    for (const QJsonValue &v : wanted) {
        const QJsonObject w = v.toObject();
        Subscription s;
        s.event = w.value(QLatin1String("event")).toString().toUpper();
        s.schema = w.value(QLatin1String("schema")).toString();
        // A missing table name means every table of the schema.
        s.table = w.value(QLatin1String("table")).toString(QStringLiteral("*"));
        const QString filter = w.value(QLatin1String("filter")).toString();
        // Leaving the filter out is fine, but one that is present and empty, or not a string,
        // makes the subscription unusable.
        bool usable = w.value(QLatin1String("filter")).isUndefined() || !filter.isEmpty();
        if (!filter.isEmpty()) {
            // Splits column=op.value at the first equals sign and the first dot after it. In
            // "id=eq.5" these are at 2 and 5, which gives "id", "eq" and "5"; "price=gt.1.5" keeps
            // "1.5" whole as the value.
            const qsizetype eq = filter.indexOf(QLatin1Char('=')), dot = filter.indexOf(QLatin1Char('.'), eq);
            s.filterColumn = filter.left(eq);
            s.filterOp = eq > 0 && dot > eq ? filter.mid(eq + 1, dot - eq - 1) : QString();
            s.filterValue = dot > eq ? filter.mid(dot + 1) : QString();
            static const QStringList ops{"eq", "neq", "lt", "lte", "gt", "gte"};
            usable = eq > 0 && ops.contains(s.filterOp);
        }
        const QString key = s.event + u'|' + s.schema + u'|' + s.table + u'|' + filter;
        // The fixed seed gives equal parameters the same id within a run. The mask keeps 27 bits,
        // so the id is never negative and survives as a JSON number without rounding.
        s.id = qint64(qHash(key, 0) & 0x7FFFFFF);
        s.echo = w;
        s.echo.insert(QStringLiteral("id"), s.id);
        echoed.append(s.echo);
        // The wildcard skips the publication lookup. A failed entry is still echoed with its id
        // but not stored, so it never produces a change.
        if (!usable || (s.table != QLatin1String("*") && !published(s.schema, s.table)))
            failures << QStringLiteral("[event: %1, schema: %2, table: %3, filters: %4]")
                            .arg(s.event, s.schema, s.table, filter);
        else
            ch.subs << s;
    }
    // The timer is armed on the map's own entry, since that is the one the code ending a channel
    // looks up.
    auto &stored = c->channels[topic];
    stored = ch;
    armExpiry(c, stored);
    // The reply is ok even when subscriptions failed; that news follows in the system message. The
    // usable ones still work, and the client has their ids before the first change arrives.
    send(c, joinRef, ref, topic, QStringLiteral("phx_reply"), reply(true, {{"postgres_changes", echoed}}));
    if (wanted.isEmpty())
        return;
    if (failures.isEmpty())
        send(c, QJsonValue::Null, QJsonValue::Null, topic, QStringLiteral("system"),
             system(QStringLiteral("postgres_changes"), true, QStringLiteral("Subscribed to PostgreSQL"), name));
    else
        send(c, QJsonValue::Null, QJsonValue::Null, topic, QStringLiteral("system"),
             system(QStringLiteral("postgres_changes"), false,
                    QStringLiteral("Unable to subscribe to changes with given parameters. Please check Realtime is "
                                   "enabled for the given connect parameters: ")
                        + failures.join(QStringLiteral(", ")),
                    name));
}

// Ends a channel from the server's side: first the reason as a system message, then phx_close with
// the ref of the join. Does nothing if the topic is no longer joined.
void Realtime::closeChannel(Client *c, const QString &topic, const QString &systemError) {
    auto it = c->channels.find(topic);
    if (it == c->channels.end())
        return;
    const QJsonValue ref = it->joinRef;
    const QString name = topic.startsWith(QLatin1String("realtime:")) ? topic.mid(9) : topic;
    dropTimer(it->expiry);
    c->channels.erase(it);
    send(c, QJsonValue::Null, QJsonValue::Null, topic, QStringLiteral("system"),
         system(QStringLiteral("system"), false, systemError, name));
    send(c, ref, ref, topic, QStringLiteral("phx_close"), {});
}

// Creates the channel's timer on first use and restarts the same one when a new token comes in.
// The timer has no parent, so whoever removes a channel must pass it to dropTimer.
void Realtime::armExpiry(Client *c, Channel &ch) {
    // The real server drops a channel whose token runs out unreplaced.
    if (!ch.expiry) {
        ch.expiry = new QTimer;
        ch.expiry->setSingleShot(true);
        // The handler keeps the topic and looks the channel up again, rather than holding a
        // reference to a map entry that may have been moved or removed.
        const QString topic = ch.topic;
        QObject::connect(ch.expiry, &QTimer::timeout, this, [this, c, topic] {
            closeChannel(c, topic, QStringLiteral("Token has expired 0 seconds ago"));
        });
    }
    // The claim is in seconds and the clock in milliseconds. A token with 100 seconds left gives
    // 100000; one already past its time gives a negative number, raised to 0 below so that the
    // timer fires on the next turn of the loop.
    const qint64 ms =
        qint64(ch.claims.value(QLatin1String("exp")).toDouble()) * 1000 - QDateTime::currentMSecsSinceEpoch();
    ch.expiry->start(int(qBound<qint64>(0, ms, 24LL * 3600 * 1000)));
}

// True only if the table itself is listed in the supabase_realtime publication; a failed query
// counts as not published.
bool Realtime::published(const QString &schema, const QString &table) {
    const auto r = m_api.exec("select 1 from pg_publication_tables where pubname = 'supabase_realtime'"
                              " and schemaname = $1 and tablename = $2",
                              {schema.toUtf8(), table.toUtf8()});
    return r && r->rows() == 1;
}

// Looks up key, columns, replica identity and row security once per table and then answers from
// m_tables. A failed lookup is not stored, so the next change tries again. The pointer leads into
// the cache and should not be kept across another lookup, which may insert.
const Realtime::TableInfo *Realtime::tableInfo(const QString &schema, const QString &table) {
    const QString key = schema + u'.' + table;
    if (auto it = m_tables.constFind(key); it != m_tables.constEnd())
        return &*it;
    // The names travel as parameters and are quoted by the server, so mixed case and odd
    // characters work. A table that does not exist makes the cast, and with it the query, fail.
    const QByteArray rel = "format('%I.%I', $1::text, $2::text)::regclass";
    const QList<QByteArray> args{schema.toUtf8(), table.toUtf8()};
    const auto cls = m_listen.exec("select relreplident, relrowsecurity from pg_class where oid = " + rel, args);
    const auto pk = m_listen.exec(
        "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)"
        " where i.indrelid = "
            + rel + " and i.indisprimary",
        args);
    // System columns have numbers below 1, and dropped columns stay in the catalog with a mark;
    // both are left out.
    const auto cols =
        m_listen.exec("select a.attname, t.typname from pg_attribute a join pg_type t on t.oid = a.atttypid"
                      " where a.attrelid = "
                          + rel + " and a.attnum > 0 and not a.attisdropped order by a.attnum",
                      args);
    if (!cls || cls->rows() != 1 || !pk || !cols)
        return nullptr;
    TableInfo info;
    info.fullIdentity = cls->value(0, 0) == "f";
    info.rowSecurity = cls->value(0, 1) == "t";
    for (int i = 0; i < pk->rows(); ++i)
        info.keys << pk->text(i, 0);
    for (int i = 0; i < cols->rows(); ++i)
        info.columns.append(QJsonObject{{"name", cols->text(i, 0)}, {"type", cols->text(i, 1)}});
    return &*m_tables.insert(key, info);
}

// Deletes and reads the pending changes in one statement, so each is taken once and none can slip
// in between. They are gone from the table before delivery: a client that is not subscribed at
// that moment does not get them later.
void Realtime::pollChanges() {
    // Taken out whole: a change whose transaction is still open stays for the
    // next round, whatever its number.
    DbError e;
    // A delete returns its rows in no promised order, so the outer select sorts them by seq.
    const auto r = m_listen.exec("with taken as (delete from localbase.changes returning *)"
                                 " select seq, schema_name, table_name, op, record::text, old_record::text,"
                                 " to_char(committed_at at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')"
                                 " from taken order by seq",
                                 {}, &e);
    if (!r) {
        QTextStream(stderr) << "realtime: " << describe(e) << Qt::endl;
        return;
    }
    for (int i = 0; i < r->rows(); ++i)
        deliver(r->text(i, 1), r->text(i, 2), r->text(i, 3), QJsonDocument::fromJson(r->value(i, 4)).object(),
                QJsonDocument::fromJson(r->value(i, 5)).object(), r->text(i, 6));
}

bool Realtime::mayRead(const Channel &ch, const QString &schema, const QString &table, const TableInfo &info,
                       const QJsonObject &record) {
    // Whether the subscriber may select the row as it is now, asked under
    // their own role and claims.
    if (info.keys.isEmpty())
        return false;
    QByteArrayList where;
    QList<QByteArray> params;
    // Key columns are compared as text, so one form of parameter serves every type. A key of two
    // columns a and b becomes "a"::text = $1 and "b"::text = $2.
    for (const QString &k : info.keys) {
        params << valueText(record.value(k)).toUtf8();
        where << m_api.quoteIdent(k) + "::text = $" + QByteArray::number(params.size());
    }
    // The role is about to be set on the connection, so any name other than these three is refused
    // before a transaction is opened.
    const QString role = ch.claims.value(QLatin1String("role")).toString();
    if (role != QLatin1String("anon") && role != QLatin1String("authenticated")
        && role != QLatin1String("service_role"))
        return false;
    if (!m_api.exec("begin read only"))
        return false;
    bool visible = false;
    // The last argument true limits both settings to this transaction. They need a statement of
    // their own, because the role applies only to the statements that follow.
    if (m_api.exec("select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
                   {role.toUtf8(), QJsonDocument(ch.claims).toJson(QJsonDocument::Compact)})) {
        // Grants and row policies apply as they would to the subscriber's own query. A missing
        // privilege makes it fail and a row that has since gone gives false; in both cases the
        // change is not sent.
        const auto r = m_api.exec("select exists (select 1 from " + m_api.quoteIdent(schema) + '.'
                                      + m_api.quoteIdent(table) + " where " + where.join(" and ") + ")",
                                  params);
        visible = r && r->value(0, 0) == "t";
    }
    // Needed on every path after begin: it also ends a transaction aborted by an error, and it
    // takes the role and claims off the connection again.
    m_api.exec("rollback");
    return visible;
}

// Builds the message once, then finds the channels that want it and may see it. If the table
// cannot be described, nobody gets the change.
void Realtime::deliver(const QString &schema, const QString &table, const QString &op, const QJsonObject &record,
                       const QJsonObject &oldRecord, const QString &commitTimestamp) {
    const TableInfo *info = tableInfo(schema, table);
    if (!info)
        return;
    const bool deletion = op == QLatin1String("DELETE");
    // A deletion carries the old row as the replica identity has it, and
    // under row-level security only its key, since nobody's right to read it
    // can be checked any more.
    QJsonObject identity;
    if (info->fullIdentity) {
        identity = oldRecord;
    } else {
        // With any other replica identity, only the key columns of the old row are used.
        for (const QString &k : info->keys)
            identity.insert(k, oldRecord.value(k));
    }
    QJsonObject sentOld = identity;
    if (deletion && info->rowSecurity) {
        sentOld = {};
        for (const QString &k : info->keys)
            sentOld.insert(k, oldRecord.value(k));
    } else if (!deletion && info->fullIdentity) {
        sentOld = oldRecord;
    }
    QJsonObject data{{"schema", schema},
                     {"table", table},
                     {"type", op},
                     {"commit_timestamp", commitTimestamp},
                     {"columns", info->columns},
                     {"errors", QJsonValue::Null}};
    if (!deletion)
        data.insert(QStringLiteral("record"), record);
    // An insert has no earlier row; updates and deletions carry the one chosen above.
    if (op != QLatin1String("INSERT"))
        data.insert(QStringLiteral("old_record"), sentOld);

    // The walk uses a copy, so it does not depend on m_clients staying the same while messages are
    // sent.
    const QList<Client *> clients = m_clients;
    for (Client *c : clients) {
        for (auto it = c->channels.begin(); it != c->channels.end(); ++it) {
            // A channel gets one message per change, however many of its subscriptions match; two
            // matches give one message with two ids.
            QJsonArray ids;
            for (const Subscription &s : std::as_const(it->subs)) {
                if (s.schema != schema || (s.table != QLatin1String("*") && s.table != table))
                    continue;
                if (s.event != QLatin1String("*") && s.event != op)
                    continue;
                if (!s.filterColumn.isEmpty()) {
                    // A deleted row is filtered by what the replica identity holds. If that is
                    // just the key, a filter on another column finds nothing and does not match.
                    const QJsonObject &row = deletion ? identity : record;
                    if (!matches(s.filterOp, row.value(s.filterColumn), s.filterValue))
                        continue;
                }
                ids.append(s.id);
            }
            if (ids.isEmpty())
                continue;
            // Asked last, since it costs several round trips to the database, and only for
            // channels with a match. A deleted row can no longer be looked up, so deletions skip
            // it.
            if (!deletion && !mayRead(*it, schema, table, *info, record))
                continue;
            send(c, QJsonValue::Null, QJsonValue::Null, it->topic, QStringLiteral("postgres_changes"),
                 {{"ids", ids}, {"data", data}});
        }
    }
}
