// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

struct HttpRequest {
    QByteArray method;
    QString path;                             // percent-decoded
    QList<std::pair<QString, QString>> query; // decoded, '+' read as a space
    QHash<QByteArray, QByteArray> headers;    // names in lower case
    QByteArray body;

    QString queryValue(const QString &name) const;
    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<std::pair<QByteArray, QByteArray>> headers;

    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse empty(int status);
};

// HTTP/1.1 on a QTcpServer: one request at a time per connection, bodies by
// Content-Length. Requests for the websocket path are handed over untouched
// (nothing read from the socket yet) to whoever accepts upgrades.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;
    // Returns an error response to refuse the upgrade, or nothing to take it.
    using UpgradeHandler = std::function<std::optional<HttpResponse>(const HttpRequest &, QTcpSocket *)>;

    HttpServer(Handler handler, QString upgradePath, UpgradeHandler upgrade, QObject *parent = nullptr);
    bool listen(quint16 port, QString *error);
    quint16 port() const;

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    static void write(QTcpSocket *socket, const HttpResponse &r, bool close);

    QTcpServer *m_server;
    Handler m_handler;
    QString m_upgradePath;
    UpgradeHandler m_upgrade;
};

QByteArray statusText(int status);
