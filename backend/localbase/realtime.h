// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "db.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QTcpSocket;
class QTimer;
class QWebSocket;
class QWebSocketServer;

// Realtime's Postgres changes over Phoenix channels (vsn 1.0.0 and 2.0.0).
// Row changes come from the change log the capture trigger writes; each is
// sent to the channels whose subscription matches it and whose user may read
// the row now, as the real server decides.
class Realtime : public QObject {
    Q_OBJECT
public:
    // api: the connection REST uses, borrowed for the read checks.
    Realtime(QByteArray secret, Db &api, QObject *parent = nullptr);
    ~Realtime() override;

    QString start(const QString &conninfo, const QString &database);
    // Takes a socket whose upgrade request has not been read yet; its key
    // has been checked.
    void accept(QTcpSocket *socket);

private:
    struct Subscription {
        qint64 id;
        QString event, schema, table;
        QString filterColumn, filterOp, filterValue; // empty column: no filter
        QJsonObject echo;                            // as requested, for the reply
    };
    struct Channel {
        QString topic;
        QJsonValue joinRef;
        QJsonObject claims;
        QList<Subscription> subs;
        QTimer *expiry = nullptr;
    };
    struct Client {
        QPointer<QWebSocket> socket;
        bool v2 = true;
        QHash<QString, Channel> channels;
        qint64 lastSeen = 0;
        QByteArray connectKey;
    };
    struct TableInfo {
        QStringList keys; // primary key columns
        bool fullIdentity = false;
        bool rowSecurity = false;
        QJsonArray columns; // [{name, type}]
    };

    void onMessage(Client *c, const QString &text);
    void send(Client *c, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic, const QString &event,
              const QJsonObject &payload);
    void join(Client *c, const QJsonValue &joinRef, const QJsonValue &ref, const QString &topic,
              const QJsonObject &payload);
    void closeChannel(Client *c, const QString &topic, const QString &systemError);
    void armExpiry(Client *c, Channel &ch);
    void pollChanges();
    void deliver(const QString &schema, const QString &table, const QString &op, const QJsonObject &record,
                 const QJsonObject &oldRecord, const QString &commitTimestamp);
    bool mayRead(const Channel &ch, const QString &schema, const QString &table, const TableInfo &info,
                 const QJsonObject &record);
    const TableInfo *tableInfo(const QString &schema, const QString &table);
    bool published(const QString &schema, const QString &table);

    QByteArray m_secret;
    Db &m_api;
    Db m_listen;
    QSocketNotifier *m_notifier = nullptr;
    QWebSocketServer *m_server;
    QList<Client *> m_clients;
    QHash<QString, TableInfo> m_tables;
    QTimer *m_idle;
};
