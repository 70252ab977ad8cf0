// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>
#include <memory>

// Stands between a client and a server on 127.0.0.1 and passes everything on,
// but for the requests a rule picks: their answer is cut in the middle of its
// body, or replaced by one of the rule's own. Qt sends one request at a time
// on a connection, so each answer follows its request.
class FaultyProxy : public QObject {
public:
    struct Fault {
        enum class Kind { None, CutAnswer, Answer } kind = Kind::None;
        QByteArray answer; // Answer: the whole HTTP response
    };
    // Sees the start of each request ("POST /auth/v1/token?... HTTP/1.1 ...").
    std::function<Fault(const QByteArray &request)> rule = [](const QByteArray &) { return Fault{}; };

    explicit FaultyProxy(QUrl target) : m_target(std::move(target)) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection())
                relay(client);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void relay(QTcpSocket *client) {
        auto *upstream = new QTcpSocket(client);
        auto fault = std::make_shared<Fault>();
        auto answer = std::make_shared<QByteArray>();
        upstream->connectToHost(m_target.host(), quint16(m_target.port()));
        connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream, fault] {
            const QByteArray data = client->readAll();
            if (data.startsWith("GET ") || data.startsWith("POST ") || data.startsWith("PATCH ")
                || data.startsWith("DELETE ") || data.startsWith("PUT ")) {
                *fault = rule(data);
                if (fault->kind == Fault::Kind::Answer) {
                    client->write(fault->answer);
                    client->disconnectFromHost();
                    return;
                }
            }
            upstream->write(data);
        });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, fault, answer] {
            if (fault->kind != Fault::Kind::CutAnswer) {
                client->write(upstream->readAll());
                return;
            }
            answer->append(upstream->readAll());
            const qsizetype headEnd = answer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            // The head whole and half of the body, then the line goes dead.
            const qsizetype bodyStart = headEnd + 4;
            client->write(answer->left(bodyStart + (answer->size() - bodyStart) / 2));
            client->flush();
            client->disconnectFromHost();
            upstream->abort();
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    }

    QUrl m_target;
    QTcpServer m_server;
};
