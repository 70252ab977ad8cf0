// SPDX-License-Identifier: Apache-2.0

// One running program per data folder: the socket's name, the requests, and
// real starts in processes of their own (this test run again as a helper).
#include "util/single_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char *outcomeName(SingleInstance::Outcome outcome) {
    switch (outcome) {
    case SingleInstance::Outcome::First: return "first";
    case SingleInstance::Outcome::HandedOver: return "handed-over";
    case SingleInstance::Outcome::NoAnswer: return "no-answer";
    case SingleInstance::Outcome::Unguarded: return "unguarded";
    }
    return "?";
}

// The helper: claims `dataDir` with `file` (or "-" for none), prints the
// outcome and, when first, every request it is handed, one a line; it ends
// after `serveMs`, or after the first request when `once`.
int runHelper(QCoreApplication &app, const QString &dataDir, const QString &file, int serveMs, bool once) {
    SingleInstance instance(dataDir);
    const SingleInstance::Outcome outcome =
        instance.claim({file == u"-" ? QString() : file, QStringLiteral("token")}, std::chrono::milliseconds(1500));
    std::printf("%s\n", outcomeName(outcome));
    std::fflush(stdout);
    if (outcome != SingleInstance::Outcome::First)
        return outcome == SingleInstance::Outcome::HandedOver ? 0 : 3;
    QObject::connect(&instance, &SingleInstance::requested, &app, [&app, once](const SingleInstance::Request &r) {
        std::printf("request %s\n", qPrintable(r.file.isEmpty() ? QStringLiteral("-") : r.file));
        std::fflush(stdout);
        if (once)
            app.quit();
    });
    QTimer::singleShot(serveMs, &app, &QCoreApplication::quit);
    return app.exec();
}

struct Helper {
    QProcess process;

    // A later start, or one that ends after serving one request.
    void start(const QString &dataDir, const QString &file) { run(dataDir, file, 10000, true); }
    // One that stays first for a minute, serving every request.
    void hold(const QString &dataDir) { run(dataDir, QStringLiteral("-"), 60000, false); }
    void run(const QString &dataDir, const QString &file, int serveMs, bool once) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--helper"), dataDir, file, QString::number(serveMs), once ? "1" : "0"});
    }
    // The first line it printed, waiting for it.
    QString outcome() {
        if (!QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 10000))
            return QStringLiteral("(nothing)");
        return QString::fromUtf8(process.readLine()).trimmed();
    }
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

    QString folder(const QString &name) {
        const QString path = m_tmp.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QString privateRuntime() {
        const QString path = folder(QStringLiteral("run"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase() {
        // The server's own socket lives in this scratch folder, not the user's.
        qputenv("XDG_RUNTIME_DIR", privateRuntime().toUtf8());
    }

    // Every spelling of one folder names one socket; another folder another.
    void oneNamePerFolder_data() {
        QTest::addColumn<QString>("spelling");
        QTest::addColumn<bool>("same");
        QTest::newRow("as it is") << "data" << true;
        QTest::newRow("a trailing slash") << "data/" << true;
        QTest::newRow("through ..") << "other/../data" << true;
        QTest::newRow("through a link") << "link" << true;
        QTest::newRow("another folder") << "other" << false;
        QTest::newRow("a folder inside it") << "data/maps" << false;
    }
    void oneNamePerFolder() {
        QFETCH(QString, spelling);
        QFETCH(bool, same);
        folder(QStringLiteral("data/maps"));
        folder(QStringLiteral("other"));
        QFile::link(m_tmp.filePath(QStringLiteral("data")), m_tmp.filePath(QStringLiteral("link")));
        const QString runtime = privateRuntime();
        const QString name = SingleInstance::serverNameFor(m_tmp.filePath(spelling), runtime);
        QCOMPARE(name == SingleInstance::serverNameFor(m_tmp.filePath(QStringLiteral("data")), runtime), same);
        QVERIFY(name.startsWith(runtime + QStringLiteral("/corvala-")));
        QVERIFY(name.endsWith(QStringLiteral(".socket")));
    }

    // Only a runtime directory of this user's that no one else may enter
    // holds the socket; else the name carries the user id.
    void socketInTheRuntimeDirOnlyWhenPrivate_data() {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<int>("permissions");
        QTest::addColumn<bool>("inside");
        const int owner = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTest::newRow("0700") << "private" << owner << true;
        QTest::newRow("0755") << "open" << int(owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)
                              << false;
        QTest::newRow("0770") << "group" << int(owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup) << false;
        QTest::newRow("missing") << "" << 0 << false;
        // Past the room a socket's path has.
        QTest::newRow("too long a path") << QString(120, u'r') << owner << false;
    }
    void socketInTheRuntimeDirOnlyWhenPrivate() {
        QFETCH(QString, runtime);
        QFETCH(int, permissions);
        QFETCH(bool, inside);
        QString dir;
        if (!runtime.isEmpty()) {
            dir = folder(QStringLiteral("rt/") + runtime);
            QVERIFY(QFile::setPermissions(dir, QFile::Permissions(permissions)));
        } else {
            dir = m_tmp.filePath(QStringLiteral("rt/none"));
        }
        const QString name = SingleInstance::serverNameFor(folder(QStringLiteral("data")), dir);
        QCOMPARE(name.startsWith(dir + u'/'), inside);
        if (!inside)
            QVERIFY(QRegularExpression(QStringLiteral("^corvala-%1-[0-9a-f]{24}$").arg(geteuid())).match(name).hasMatch());
    }

    void requestsRoundTrip_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("token");
        QTest::newRow("show only") << "" << "";
        QTest::newRow("a file") << "/home/ada/Resa.canvas" << "";
        QTest::newRow("a token") << "" << "launcher-42_TIME123";
        QTest::newRow("spaces, quotes, å ä ö and a new line in the name")
            << "/tmp/Min \"karta\" för\nresor.canvas" << "x";
    }
    void requestsRoundTrip() {
        QFETCH(QString, file);
        QFETCH(QString, token);
        const QByteArray line = SingleInstance::encode({file, token});
        // One line: the reader reads up to its end.
        QCOMPARE(line.count('\n'), 1);
        QVERIFY(line.endsWith('\n'));
        const auto back = SingleInstance::decode(line);
        QVERIFY(back.has_value());
        QCOMPARE(back->file, file);
        QCOMPARE(back->activationToken, token);
    }

    void otherLinesAreNoRequests_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray("\n");
        QTest::newRow("not json") << QByteArray("open /tmp/a.canvas\n");
        QTest::newRow("an array") << QByteArray("[1,2]\n");
        QTest::newRow("another kind") << QByteArray(R"({"kind":"other","version":1})");
        QTest::newRow("another version") << QByteArray(R"({"kind":"corvala-instance","version":2})");
        QTest::newRow("no version") << QByteArray(R"({"kind":"corvala-instance"})");
        QTest::newRow("a relative path") << QByteArray(R"({"kind":"corvala-instance","version":1,"open":"a.canvas"})");
        QTest::newRow("a file that is no text")
            << QByteArray(R"({"kind":"corvala-instance","version":1,"open":["/a.canvas"]})");
        QTest::newRow("a token that is no text")
            << QByteArray(R"({"kind":"corvala-instance","version":1,"activationToken":7})");
        QTest::newRow("too long")
            << "{\"kind\":\"corvala-instance\",\"version\":1,\"open\":\"/" + QByteArray(70000, 'a') + "\"}";
    }
    void otherLinesAreNoRequests() {
        QFETCH(QByteArray, line);
        QVERIFY(!SingleInstance::decode(line).has_value());
    }

    // A later start, a process of its own, hands its file (or nothing) over
    // and ends with success; this one takes it and stays first.
    void aLaterStartHandsOver_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("a file") << "/tmp/Resa med tåg.canvas";
        QTest::newRow("only show") << "-";
    }
    void aLaterStartHandsOver() {
        QFETCH(QString, file);
        const QString data = folder(QStringLiteral("handover"));
        SingleInstance first(data);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        QVERIFY(QFile::exists(first.lockFilePath()));
        QSignalSpy requested(&first, &SingleInstance::requested);
        Helper later;
        later.start(data, file);
        QCOMPARE(later.outcome(), QStringLiteral("handed-over"));
        QTRY_COMPARE(requested.size(), 1);
        const auto request = requested.first().first().value<SingleInstance::Request>();
        QCOMPARE(request.file, file == u"-" ? QString() : file);
        QCOMPARE(request.activationToken, QStringLiteral("token"));
        QTRY_COMPARE(later.process.state(), QProcess::NotRunning);
        QCOMPARE(later.process.exitCode(), 0);
    }

    // One that died (killed, or crashed) left its lock and its socket: the
    // next start takes both over and serves the one after it.
    void aDeadOnesLockIsTakenOver() {
        const QString data = folder(QStringLiteral("dead"));
        {
            Helper dying;
            dying.hold(data);
            QCOMPARE(dying.outcome(), QStringLiteral("first"));
            dying.process.kill();
            QVERIFY(dying.process.waitForFinished(5000));
        }
        QVERIFY(QFile::exists(QDir(data).filePath(QStringLiteral("instance.lock"))));
        SingleInstance next(data);
        QCOMPARE(next.claim({}), SingleInstance::Outcome::First);
        QSignalSpy requested(&next, &SingleInstance::requested);
        Helper later;
        later.start(data, QStringLiteral("/tmp/a.canvas"));
        QCOMPARE(later.outcome(), QStringLiteral("handed-over"));
        QTRY_COMPARE(requested.size(), 1);
    }

    // A first one that holds the folder but answers nothing (stopped, or
    // stuck) is not joined by a second writer: the later start says so.
    void aHungFirstGetsNoSecondWriter() {
        const QString data = folder(QStringLiteral("hung"));
        Helper hung;
        hung.hold(data);
        QCOMPARE(hung.outcome(), QStringLiteral("first"));
        QCOMPARE(::kill(pid_t(hung.process.processId()), SIGSTOP), 0);
        SingleInstance later(data);
        QCOMPARE(later.claim({}, std::chrono::milliseconds(600)), SingleInstance::Outcome::NoAnswer);
        // Woken, it answers again.
        ::kill(pid_t(hung.process.processId()), SIGCONT);
        QCOMPARE(later.claim({}, std::chrono::milliseconds(5000)), SingleInstance::Outcome::HandedOver);
    }

    // Two started at the same moment: one is first, the other hands over to it.
    void twoAtOnce() {
        for (int round = 0; round < 5; ++round) {
            const QString data = folder(QStringLiteral("race%1").arg(round));
            Helper a, b;
            a.start(data, QStringLiteral("/tmp/a.canvas"));
            b.start(data, QStringLiteral("/tmp/b.canvas"));
            const QString outcomeA = a.outcome(), outcomeB = b.outcome();
            QStringList outcomes{outcomeA, outcomeB};
            outcomes.sort();
            QCOMPARE(outcomes, (QStringList{QStringLiteral("first"), QStringLiteral("handed-over")}));
            Helper &first = outcomeA == u"first" ? a : b;
            QTRY_COMPARE_WITH_TIMEOUT(first.process.state(), QProcess::NotRunning, 10000);
            const QString got = QString::fromUtf8(first.process.readAll()).trimmed();
            QVERIFY2(got == u"request /tmp/a.canvas" || got == u"request /tmp/b.canvas", qPrintable(got));
        }
    }

    // What connects and sends no request gets no answer and is dropped; the
    // server goes on serving.
    void aBadClientChangesNothing() {
        const QString data = folder(QStringLiteral("bad"));
        SingleInstance first(data);
        QCOMPARE(first.claim({}), SingleInstance::Outcome::First);
        QSignalSpy requested(&first, &SingleInstance::requested);
        QLocalSocket bad;
        bad.connectToServer(first.serverName());
        QVERIFY(bad.waitForConnected(2000));
        bad.write("{\"kind\":\"corvala-instance\",\"version\":1,\"open\":\"relative.canvas\"}\n");
        QTRY_COMPARE(bad.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(bad.readAll(), QByteArray());
        QCOMPARE(requested.size(), 0);
        Helper later;
        later.start(data, QStringLiteral("-"));
        QCOMPARE(later.outcome(), QStringLiteral("handed-over"));
        QTRY_COMPARE(requested.size(), 1);
    }
};

int main(int argc, char *argv[]) {
    if (argc == 6 && qstrcmp(argv[1], "--helper") == 0) {
        QCoreApplication app(argc, argv);
        return runHelper(app, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]),
                         qstrcmp(argv[5], "1") == 0);
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance.moc"
