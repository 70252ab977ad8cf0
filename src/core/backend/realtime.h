// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

class QWebSocket;
class RealtimeConnection;

// One row change as the realtime feed reports it.
struct RowChange {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    QString schema;
    QString table;
    QJsonObject newRow; // insert, update
    QJsonObject oldRow; // update, delete (a deletion may carry only the key)
};

// A Phoenix channel carrying Postgres changes. It joins when subscribed,
// rejoins by itself after a drop or an error, and is removed through the
// client, which waits for the leave.
class RealtimeChannel : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Joining, Joined, Errored, Leaving };
    Q_ENUM(State)
    using Callback = std::function<void(const RowChange &)>;

    QString name() const { return m_name; }
    QString topic() const { return QStringLiteral("realtime:") + m_name; }
    State state() const { return m_state; }

    // event: "*", "INSERT", "UPDATE" or "DELETE"; filter like "user_id=eq.x",
    // or empty for none. Add every listener before subscribing.
    RealtimeChannel &onPostgresChanges(const QString &event, const QString &schema, const QString &table,
                                       const QString &filter, Callback callback);
    // Starts joining; the outcome arrives as stateChanged.
    void subscribe();

signals:
    void stateChanged(RealtimeChannel::State state);
    // The server's system messages, e.g. "Subscribed to PostgreSQL", and join
    // refusals (status "error").
    void systemMessage(const QString &status, const QString &message);
    // The server has answered our leave, or the connection is gone.
    void leaveFinished();

private:
    friend class RealtimeConnection;
    RealtimeChannel(QString name, RealtimeConnection *connection);

    struct Binding {
        QString event, schema, table, filter;
        Callback callback;
        qint64 id = -1;
    };

    void setState(State s);
    void sendJoin();
    void scheduleRejoin();
    void handle(const QJsonValue &joinRef, const QJsonValue &ref, const QString &event, const QJsonObject &payload);
    void connectionLost();
    void pushToken(const QString &token);
    QCoro::Task<> leave();

    QString m_name;
    QPointer<RealtimeConnection> m_connection;
    QList<Binding> m_bindings;
    State m_state = State::Closed;
    bool m_wanted = false;
    QString m_joinRef;
    QString m_leaveRef;
    QTimer m_rejoinTimer;
    QTimer m_joinTimeout;
    int m_tries = 0;
};

// The one websocket of a client, shared by its channels: vsn 2.0.0 frames,
// a heartbeat, reconnection with back-off.
class RealtimeConnection : public QObject {
    Q_OBJECT
public:
    // endpoint: the project URL; key: the public API key.
    RealtimeConnection(QUrl endpoint, QString key, QObject *parent = nullptr);
    ~RealtimeConnection() override;

    RealtimeChannel *channel(const QString &name);
    QCoro::Task<> removeChannel(RealtimeChannel *channel);
    QList<RealtimeChannel *> channels() const;

    // The token joins are made with; a change is sent to joined channels.
    void setAccessToken(const QString &token);
    QString accessToken() const { return m_token; }

    bool isOpen() const;
    // Shorter intervals for tests; the default is what the official client uses.
    void setHeartbeatInterval(int ms) { m_heartbeat.setInterval(ms); }

    static int backoffMs(int tries);

signals:
    void opened();
    void closed();
    // A message that could not be read (a number beyond a double, nesting
    // too deep): what it said must be fetched another way.
    void unreadableMessage();

private:
    friend class RealtimeChannel;
    QString push(const QString &topic, const QString &event, const QJsonObject &payload, const QString &joinRef);
    void ensureOpen();
    void onText(const QString &text);
    void onDisconnected();
    void sendHeartbeat();

    QUrl m_endpoint;
    QString m_key;
    QString m_token;
    QWebSocket *m_socket;
    QList<RealtimeChannel *> m_channels;
    QTimer m_heartbeat;
    QTimer m_reconnect;
    QTimer m_idleClose;
    QString m_pendingHeartbeat;
    quint64 m_ref = 0;
    int m_tries = 0;
    bool m_connecting = false;
};
