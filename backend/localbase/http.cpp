// SPDX-License-Identifier: Apache-2.0

#include "http.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

namespace {
// Speaks HTTP/1.1 over TCP sockets. Each readyRead leads to readFrom, which peeks for a complete
// header block, parses it, waits until the whole body is buffered, then calls the handler and
// writes its answer. No parse state is kept between calls: an incomplete request stays in the
// socket and is parsed anew when more arrives. Websocket requests leave this path before anything
// is consumed, and the socket goes to the upgrade handler. Errors in the framing are answered and
// the connection is closed.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
constexpr qsizetype maxBodyBytes = 32 * 1024 * 1024;

// Plus signs must go before percent-decoding: "a+b%2Bc" becomes "a b+c", whereas the other order
// would lose the encoded plus.
QString decode(QByteArray part) {
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}
} // namespace

// The first match wins when a name is repeated; a missing name gives a null string.
QString HttpRequest::queryValue(const QString &name) const {
    for (const auto &[k, v] : query)
        if (k == name)
            return v;
    return {};
}

HttpResponse HttpResponse::json(int status, const QByteArray &body) {
    HttpResponse r;
    r.status = status;
    r.body = body;
    return r;
}

HttpResponse HttpResponse::empty(int status) {
    HttpResponse r;
    r.status = status;
    // Clearing the type makes write leave out the Content-Type line.
    r.contentType.clear();
    return r;
}

QByteArray statusText(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

HttpServer::HttpServer(Handler handler, QString upgradePath, UpgradeHandler upgrade, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_handler(std::move(handler)),
      m_upgradePath(std::move(upgradePath)), m_upgrade(std::move(upgrade)) {
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

bool HttpServer::listen(quint16 port, QString *error) {
    // Loopback only: this server holds test accounts and hands out codes.
    if (m_server->listen(QHostAddress::LocalHost, port))
        return true;
    *error = m_server->errorString();
    return false;
}

quint16 HttpServer::port() const { return m_server->serverPort(); }

void HttpServer::accept() {
    // One newConnection signal may stand for several waiting sockets, so the queue is drained.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }
}

void HttpServer::write(QTcpSocket *socket, const HttpResponse &r, bool close) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + statusText(r.status) + "\r\n";
    if (!r.contentType.isEmpty())
        out += "Content-Type: " + r.contentType + "\r\n";
    for (const auto &[k, v] : r.headers)
        out += k + ": " + v + "\r\n";
    // Sent even for an empty body, so that a client on a kept-open connection knows where the
    // answer ends.
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    out += r.body;
    socket->write(out);
    if (close)
        socket->disconnectFromHost();
}

void HttpServer::readFrom(QTcpSocket *socket) {
    // Loops because one readyRead may bring several requests, and no further signal comes for
    // bytes already buffered.
    for (;;) {
        // Look before reading, so that an upgrade can be handed over whole.
        const QByteArray peeked = socket->peek(qMin<qint64>(socket->bytesAvailable(), maxHeaderBytes + 4));
        const qsizetype end = peeked.indexOf("\r\n\r\n");
        // Without the blank line, 65536 bytes or fewer means waiting for more; one byte over gives
        // 431.
        if (end < 0) {
            if (peeked.size() > maxHeaderBytes)
                write(socket, HttpResponse::json(431, R"({"message":"Request headers too large"})"), true);
            return;
        }
        const QList<QByteArray> lines = peeked.left(end).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
            write(socket, HttpResponse::json(400, R"({"message":"Malformed request"})"), true);
            return;
        }
        HttpRequest req;
        req.method = start[0];
        const QByteArray target = start[1];
        // Split before decoding, so an encoded %3F stays part of the path.
        const qsizetype q = target.indexOf('?');
        req.path = QString::fromUtf8(QByteArray::fromPercentEncoding(target.left(q < 0 ? target.size() : q)));
        if (q >= 0) {
            // Pairs are likewise cut first: "a=b%26c&d" gives a with "b&c" and d with a null
            // value.
            for (const QByteArray &pair : target.mid(q + 1).split('&')) {
                if (pair.isEmpty())
                    continue;
                const qsizetype eq = pair.indexOf('=');
                req.query.append(
                    {decode(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : decode(pair.mid(eq + 1))});
            }
        }
        // A repeated header keeps its last value; lines without a name before the colon are
        // dropped.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                req.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }

        if (req.path == m_upgradePath && req.header("upgrade").toLower() == "websocket") {
            // Both connections go, so that the new owner alone reads and frees the socket; a
            // refusal restores the deletion before closing.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (auto refusal = m_upgrade(req, socket)) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                write(socket, *refusal, true);
            }
            return;
        }

        if (req.header("transfer-encoding").size() > 0) {
            write(socket, HttpResponse::json(411, R"({"message":"Send the body with Content-Length"})"), true);
            return;
        }
        bool okLength = true;
        const QByteArray lengthText = req.header("content-length");
        const qint64 length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&okLength);
        if (!okLength || length < 0) {
            write(socket, HttpResponse::json(400, R"({"message":"Bad Content-Length"})"), true);
            return;
        }
        // Checked before waiting for the body, so the sum below stays small and a larger body is
        // never awaited.
        if (length > maxBodyBytes) {
            write(socket, HttpResponse::json(413, R"({"message":"Request body too large"})"), true);
            return;
        }
        // With end 100 and length 20, 124 bytes must be there; until then nothing is consumed and
        // the next readyRead starts over.
        if (socket->bytesAvailable() < end + 4 + length)
            return; // the rest of the body is still on its way
        socket->read(end + 4);
        req.body = socket->read(length);

        const bool close = req.header("connection").toLower() == "close";
        HttpResponse response = m_handler(req);
        write(socket, response, close);
        if (close)
            return;
    }
}
