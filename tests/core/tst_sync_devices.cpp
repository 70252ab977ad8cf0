// SPDX-License-Identifier: Apache-2.0

// Devices of one user in processes of their own, each with its own time zone
// and clock, restarted in every order around edits: no edit is lost, and the
// devices end equal.

#include "localbase_process.h"
#include "test_support.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// A device: the sync_peer program over a data directory that outlives it.
class Peer {
public:
    Peer(QString zone, double clockSkewSeconds) : m_zone(std::move(zone)), m_skew(clockSkewSeconds) {}
    ~Peer() { stop(); }

    bool running() const { return m_process.state() == QProcess::Running; }

    // url: the server, or one where nobody answers.
    bool start(const QString &url, const QString &key) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), m_zone);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SYNC_PEER_BIN), {m_dir.path(), url, key, QString::number(m_skew)});
        return m_process.waitForStarted(10'000) && readLine() == QStringLiteral("ready");
    }

    // The answer after "ok ", or none (and a warning) on anything else.
    std::optional<QString> ask(const QString &command) {
        m_process.write((command + u'\n').toUtf8());
        const QString line = readLine();
        if (line != QStringLiteral("ok") && !line.startsWith(QStringLiteral("ok "))) {
            qWarning() << command << "->" << line;
            return std::nullopt;
        }
        return line.mid(3);
    }

    void stop() {
        if (!running())
            return;
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30'000))
            m_process.kill();
        m_process.waitForFinished(5'000);
    }

private:
    QString readLine() {
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < 150'000)
            if (!m_process.waitForReadyRead(1'000) && m_process.state() != QProcess::Running)
                break;
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QTemporaryDir m_dir;
    QString m_zone;
    double m_skew;
    QProcess m_process;
};

} // namespace

class TstSyncDevices : public QObject {
    Q_OBJECT

    LocalbaseProcess m_server;
    int m_users = 0;

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("PGHOST"), "run through ctest, which starts PostgreSQL");
        QVERIFY(m_server.start(QStringLiteral("tst_sync_devices")));
    }

    void editsSurviveZonesClocksAndRestarts_data() {
        QTest::addColumn<QString>("zoneA");
        QTest::addColumn<QString>("zoneB");
        QTest::addColumn<double>("skewB");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");

        // Steps, separated by ";": "A new" makes the map "original"; "X rename T";
        // "X start" (the first start signs in), "X stop", "X restart"; "X offline"
        // starts the device where no server answers.
        const QString west = QStringLiteral("America/New_York"), utc = QStringLiteral("UTC"),
                      east = QStringLiteral("Asia/Tokyo");
        // As first seen: B only signs in and restarts, and A's edit must stay.
        QTest::newRow("zones: B restarts after A's edit")
            << utc << west << 0.0 << "A new; B start; A rename A-edit; B restart; A restart"
            << "A-edit";
        QTest::newRow("clock 10 min fast: B edits, A edits later, B restarts")
            << utc << utc << 600.0 << "A new; B start; B rename B-edit; A rename A-edit; B restart; A restart"
            << "A-edit";
        QTest::newRow("clock 10 min slow: A edits, B edits later")
            << utc << utc << -600.0 << "A new; B start; A rename A-edit; B rename B-edit; A restart; B restart"
            << "B-edit";
        QTest::newRow("zones east: A restarts first")
            << west << east << 0.0 << "A new; B start; B rename B-edit; A restart; B restart; A restart"
            << "B-edit";
        QTest::newRow("B away while A edits")
            << utc << west << 600.0 << "A new; B start; B stop; A rename A-edit; B start; A restart"
            << "A-edit";
        QTest::newRow("A away while B edits")
            << east << west << -600.0 << "A new; B start; A stop; B rename B-edit; A start; B restart; A restart"
            << "B-edit";
        QTest::newRow("edit made offline goes up after a restart")
            << utc << west << 600.0
            << "A new; B start; B stop; B offline; B rename B-offline; B stop; A restart; B start; A restart"
            << "B-offline";
        QTest::newRow("offline edit on a slow clock after a fast one")
            << east << utc << -600.0
            << "A new; B start; A rename A-edit; B stop; B offline; B rename B-offline; B stop; B start; A restart"
            << "B-offline";
    }

    void editsSurviveZonesClocksAndRestarts() {
        QFETCH(QString, zoneA);
        QFETCH(QString, zoneB);
        QFETCH(double, skewB);
        QFETCH(QString, steps);
        QFETCH(QString, expected);

        const QString email = QStringLiteral("device%1@example.com").arg(++m_users);
        Peer a(zoneA, 0), b(zoneB, skewB);
        QHash<QString, Peer *> peers{{"A", &a}, {"B", &b}};
        QSet<QString> signedIn, offline;
        QString mapId;
        QString lastTitle = QStringLiteral("original");

        auto settle = [&](Peer &p) { QVERIFY(p.ask(QStringLiteral("settle")).has_value()); };
        auto startOn = [&](const QString &name, const QString &url) {
            Peer &p = *peers[name];
            offline.remove(name);
            QVERIFY(p.start(url, m_server.key()));
            if (!signedIn.contains(name)) {
                QVERIFY(p.ask(QStringLiteral("request ") + email).has_value());
                QVERIFY(p.ask(QStringLiteral("verify %1 %2").arg(email, m_server.lastCode(email))).has_value());
                signedIn.insert(name);
            }
            settle(p);
        };

        for (const QString &rawStep : steps.split(u';')) {
            const QStringList step = rawStep.trimmed().split(u' ');
            const QString who = step[0], what = step[1];
            Peer &p = *peers[who];
            if (what == u"new") {
                if (!p.running())
                    startOn(who, m_server.url());
                mapId = p.ask(QStringLiteral("new original")).value_or(QString());
                QVERIFY(!mapId.isEmpty());
                settle(p);
            } else if (what == u"start") {
                startOn(who, m_server.url());
            } else if (what == u"offline") {
                // Signed in (the session is on disk), but nobody answers there.
                QVERIFY(p.start(QStringLiteral("http://127.0.0.1:9"), m_server.key()));
                offline.insert(who);
            } else if (what == u"stop") {
                p.stop();
            } else if (what == u"restart") {
                p.stop();
                startOn(who, m_server.url());
            } else if (what == u"rename") {
                QVERIFY(p.ask(QStringLiteral("rename %1 %2").arg(mapId, step[2])).has_value());
                // The edit reaches the server before the next step.
                if (!offline.contains(who))
                    settle(p);
            }
            // Whoever else is running has the change before the next step.
            if (what == u"rename")
                lastTitle = step[2];
            for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
                Peer &other = *peers[name];
                if (name == who || !other.running() || offline.contains(name) || offline.contains(who))
                    continue;
                QTRY_COMPARE_WITH_TIMEOUT(other.ask(QStringLiteral("title ") + mapId), std::optional(lastTitle), kEventGuardMs);
                settle(other);
            }
        }
        // Both running, settled: the same title, the last one given.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")})
            if (!peers[name]->running())
                startOn(name, m_server.url());
        for (Peer *p : {&a, &b}) {
            QCOMPARE(p->ask(QStringLiteral("title ") + mapId), std::optional(expected));
            QCOMPARE(p->ask(QStringLiteral("unsent")), std::optional(QStringLiteral("0")));
        }
    }
};

QTEST_GUILESS_MAIN(TstSyncDevices)
#include "tst_sync_devices.moc"
