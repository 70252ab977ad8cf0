// SPDX-License-Identifier: Apache-2.0

#pragma once

// Runs the localbase server for a test, over the PostgreSQL cluster the test
// fixture started (PGHOST), in a database of the test's own.

#include "test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <qcoro/qcoronetworkreply.h>

// Starts a localbase server as a child process and tells the test how to reach it. start() reads
// the server's standard output until the ready line gives its URL and key, which url(), key(),
// port() and lastCode() then rely on. restart() repeats the start with the remembered database,
// options and port, and the destructor stops a server that is still running.
class LocalbaseProcess {
public:
    LocalbaseProcess() = default;
    LocalbaseProcess(const LocalbaseProcess &) = delete;
    ~LocalbaseProcess() { stop(); }

    // extra: more options, e.g. {"--jwt-expiry", "4"}. port 0: any free one.
    bool start(const QString &database, const QStringList &extra = {}, quint16 port = 0) {
        // restart() passes these same members by reference; assigning them to themselves leaves
        // them as they are.
        m_database = database;
        m_extra = extra;
        m_process.setProgram(QStringLiteral(LOCALBASE_BIN));
        m_process.setArguments(QStringList{"--port", QString::number(port), "--database", database, "--exit-with-stdin"}
                               + extra);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10'000))
            return false;
        static const QRegularExpression ready(QStringLiteral("localbase url=(\\S+) anon_key=(\\S+)"));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60'000) {
            // A wait that times out while the server still runs just goes round again; the loop
            // ends early only when the process has stopped.
            if (!m_process.waitForReadyRead(500) && m_process.state() != QProcess::Running)
                break;
            out += m_process.readAllStandardOutput();
            const auto m = ready.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_url = m.captured(1);
                m_key = m.captured(2);
                return true;
            }
        }
        qWarning() << "localbase did not start:" << out << m_process.readAllStandardError();
        return false;
    }

    // The same server again, on the same port: what a dropped and restored
    // connection meets.
    bool restart() {
        // Taken from the URL of the last start, so a server started with port 0 comes back on the
        // port it was given then.
        const quint16 p = port();
        stop();
        return start(m_database, m_extra, p);
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // Waiting for the end matters as much as asking for it: restart() can use m_process again
        // only when it is no longer running.
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    QString url() const { return m_url; }
    QString key() const { return m_key; }
    quint16 port() const { return quint16(QUrl(m_url).port()); }

    // The last code mailed to the address.
    QString lastCode(const QString &email) {
        QNetworkAccessManager net;
        QUrl u(m_url + QStringLiteral("/localbase/inbox"));
        // Encoded so that a plus sign in the address is not read as a space: a+b is sent as a%2Bb.
        u.setQuery(QStringLiteral("email=") + QString::fromLatin1(QUrl::toPercentEncoding(email)), QUrl::StrictMode);
        QNetworkReply *reply = net.get(QNetworkRequest(u));
        auto wait = [](QNetworkReply *r) -> QCoro::Task<> { co_await r; };
        await(wait(reply));
        const QJsonArray mail = QJsonDocument::fromJson(reply->readAll()).array();
        reply->deleteLater();
        // A reply that is not a JSON array ends up like an empty inbox, as a null string.
        return mail.isEmpty() ? QString() : mail.last().toObject().value(QLatin1String("code")).toString();
    }

private:
    QProcess m_process;
    QString m_database;
    QStringList m_extra;
    QString m_url;
    QString m_key;
};
