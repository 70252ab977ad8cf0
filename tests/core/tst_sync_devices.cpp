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
    // Zone and skew are only stored here and handed to the program at each start, so a device
    // keeps the same odd clock through all its restarts.
    Peer(QString zone, double clockSkewSeconds) : m_zone(std::move(zone)), m_skew(clockSkewSeconds) {}
    // Ends the program while the data directory still exists; only after this do the members go.
    ~Peer() { stop(); }

    bool running() const { return m_process.state() == QProcess::Running; }

    // url: the server, or one where nobody answers.
    bool start(const QString &url, const QString &key) {
        // A copy of the test's own environment with TZ replaced, so the zone differs in the child
        // alone and other settings reach it unchanged.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), m_zone);
        m_process.setProcessEnvironment(env);
        // Standard error goes straight to the test log, which leaves standard output to the line
        // protocol that readLine reads.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The skew travels as text on the command line: 600.0 becomes "600" and -600.0 becomes
        // "-600". The directory is the same at each start, which is how a restarted device finds
        // its earlier state.
        m_process.start(QStringLiteral(SYNC_PEER_BIN), {m_dir.path(), url, key, QString::number(m_skew)});
        // The "ready" line has to be consumed here, or it would be taken as the answer to the
        // first command. The 10 seconds cover only the launch; the line itself has readLine's
        // longer limit.
        return m_process.waitForStarted(10'000) && readLine() == QStringLiteral("ready");
    }

    // The answer after "ok ", or none (and a warning) on anything else.
    std::optional<QString> ask(const QString &command) {
        // Commands and answers are paired by order alone, one line each, so an answer still
        // outstanding from post must be read before the next ask.
        post(command);
        return answer(command);
    }
    // Sent without waiting: two devices doing something at the same moment.
    void post(const QString &command) { m_process.write((command + u'\n').toUtf8()); }
    // The command is used only for the warning; what comes back is simply the next line the
    // program writes.
    std::optional<QString> answer(const QString &command) {
        const QString line = readLine();
        // An empty line, which readLine gives when the program died or stayed silent, fails this
        // test as well and ends as no answer.
        if (line != QStringLiteral("ok") && !line.startsWith(QStringLiteral("ok "))) {
            qWarning() << command << "->" << line;
            return std::nullopt;
        }
        // "ok A-edit" gives "A-edit". A bare "ok" is shorter than three characters and gives an
        // empty string, which still counts as an answer, so callers that need a value check for
        // emptiness themselves.
        return line.mid(3);
    }

    // Waits for the program to end, because the next start opens the same data directory and
    // QProcess can't be started again while it runs. Calling it on a stopped device does nothing.
    void stop() {
        if (!running())
            return;
        // Asks first and kills only after 30 seconds, so that the program normally has time to
        // close its data itself.
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30'000))
            m_process.kill();
        // Collects the process after a kill; when it already ended above, this returns at once.
        m_process.waitForFinished(5'000);
    }

private:
    // Waits in slices of one second, up to 150 seconds in all. A slice without data is no failure
    // while the program runs; once it has ended, the loop stops early and whatever is buffered is
    // returned, possibly nothing.
    QString readLine() {
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < 150'000)
            if (!m_process.waitForReadyRead(1'000) && m_process.state() != QProcess::Running)
                break;
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    // Declared before m_process and so destroyed after it: the directory is removed when the
    // process object is gone.
    QTemporaryDir m_dir;
    QString m_zone;
    double m_skew;
    QProcess m_process;
};

} // namespace

// Plays scripted steps against one real server and several Peer processes. Each data row holds
// zones, a clock skew, a step string and the expected end state; the test function interprets the
// steps, waits after online changes until the other online devices agree, and finally compares
// every device that took part. The server is shared by all rows, so each row signs in as a new
// user to keep its data apart.
class TstSyncDevices : public QObject {
    Q_OBJECT

    LocalbaseProcess m_server;
    // Shared by both tests and raised before use, so no two rows in a run get the same address.
    int m_users = 0;

private slots:
    void initTestCase() {
        // A failure in initTestCase keeps QtTest from running the rows, so a missing database
        // shows as this one message.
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
        // If B edits at 12:00 its clock says 12:10, and A's edit at 12:01 looks older. Choosing by
        // device clock would bring back B-edit; the edit made last in real order must win.
        QTest::newRow("clock 10 min fast: B edits, A edits later, B restarts")
            << utc << utc << 600.0 << "A new; B start; B rename B-edit; A rename A-edit; B restart; A restart"
            << "A-edit";
        // The mirror case: B's later edit carries a time about ten minutes before A's, and must
        // still win.
        QTest::newRow("clock 10 min slow: A edits, B edits later")
            << utc << utc << -600.0 << "A new; B start; A rename A-edit; B rename B-edit; A restart; B restart"
            << "B-edit";
        QTest::newRow("zones east: A restarts first")
            << west << east << 0.0 << "A new; B start; B rename B-edit; A restart; B restart; A restart"
            << "B-edit";
        // While B is stopped the check after the rename passes it over; B first gets A-edit while
        // it settles in its next start.
        QTest::newRow("B away while A edits")
            << utc << west << 600.0 << "A new; B start; B stop; A rename A-edit; B start; A restart"
            << "A-edit";
        QTest::newRow("A away while B edits")
            << east << west << -600.0 << "A new; B start; A stop; B rename B-edit; A start; B restart; A restart"
            << "B-edit";
        // A restarts while the edit exists only in B's data directory, so A can't know of it yet.
        // It is B's online start that sends it, and A is then asked for B-offline.
        QTest::newRow("edit made offline goes up after a restart")
            << utc << west << 600.0
            << "A new; B start; B stop; B offline; B rename B-offline; B stop; A restart; B start; A restart"
            << "B-offline";
        // B has already received A-edit when it goes offline, so its own edit is the later one
        // although its slow clock dates it earlier.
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
        // A's clock is the true one in each row; skewB is therefore also the difference between
        // the two devices.
        Peer a(zoneA, 0), b(zoneB, skewB);
        QHash<QString, Peer *> peers{{"A", &a}, {"B", &b}};
        QSet<QString> signedIn, offline;
        QString mapId;
        // The title the other online devices must show after each step. It starts as the name
        // given by the "new original" command and follows each rename, offline ones included.
        QString lastTitle = QStringLiteral("original");

        auto settle = [&](Peer &p) { QVERIFY(p.ask(QStringLiteral("settle")).has_value()); };
        // Expects a stopped device; "restart" calls stop first. Returns after settle, so a start
        // step includes the exchange with the server.
        auto startOn = [&](const QString &name, const QString &url) {
            Peer &p = *peers[name];
            offline.remove(name);
            QVERIFY(p.start(url, m_server.key()));
            // Signing in happens once per device and row. Later starts rely on the session in the
            // data directory, so a lost session would show as a failing step.
            if (!signedIn.contains(name)) {
                QVERIFY(p.ask(QStringLiteral("request ") + email).has_value());
                // The code exists only after the request was answered, and is read from the server
                // process instead of a mailbox.
                QVERIFY(p.ask(QStringLiteral("verify %1 %2").arg(email, m_server.lastCode(email))).has_value());
                signedIn.insert(name);
            }
            settle(p);
        };

        for (const QString &rawStep : steps.split(u';')) {
            // Split at each space, so a title in these rows must be a single word: "A rename
            // A-edit" becomes A, rename, A-edit.
            const QStringList step = rawStep.trimmed().split(u' ');
            const QString who = step[0], what = step[1];
            Peer &p = *peers[who];
            if (what == u"new") {
                // Lets a row begin with "A new" without a start step before it.
                if (!p.running())
                    startOn(who, m_server.url());
                // The answer is the map's id, which the later rename and title commands need. No
                // answer becomes an empty string and fails on the next line.
                mapId = p.ask(QStringLiteral("new original")).value_or(QString());
                QVERIFY(!mapId.isEmpty());
                settle(p);
            } else if (what == u"start") {
                startOn(who, m_server.url());
            } else if (what == u"offline") {
                // Signed in (the session is on disk), but nobody answers there.
                QVERIFY(p.start(QStringLiteral("http://127.0.0.1:9"), m_server.key()));
                // The mark stays through a stop and is cleared by startOn. Until then the device
                // is neither settled nor compared, since it can't reach the server.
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
            // Runs after each step, not only after renames: after "B start" it is A that is asked,
            // and it must still show the last title.
            for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
                Peer &other = *peers[name];
                if (name == who || !other.running() || offline.contains(name) || offline.contains(who))
                    continue;
                // The question is repeated until the title arrives or the guard time is over. A
                // failed answer is an empty optional and so never equals a title.
                QTRY_COMPARE_WITH_TIMEOUT(other.ask(QStringLiteral("title ") + mapId), std::optional(lastTitle), kEventGuardMs);
                settle(other);
            }
        }
        // Both running, settled: the same title, the last one given.
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")})
            if (!peers[name]->running())
                startOn(name, m_server.url());
        // Compared once, without waiting, since the devices have settled by now. An unsent count
        // of 0 shows that no device holds back an edit that the equal titles would hide.
        for (Peer *p : {&a, &b}) {
            QCOMPARE(p->ask(QStringLiteral("title ") + mapId), std::optional(expected));
            QCOMPARE(p->ask(QStringLiteral("unsent")), std::optional(QStringLiteral("0")));
        }
    }

    // Both devices change one map while the server is away (or at the same
    // moment), then come back in either order: both edits are on every
    // device, and where both changed one thing the other side's is kept too.
    void conflictingEditsAreMerged_data() {
        QTest::addColumn<QString>("zoneA");
        QTest::addColumn<QString>("zoneB");
        QTest::addColumn<double>("skewB");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");

        const QString west = QStringLiteral("America/New_York"), utc = QStringLiteral("UTC"),
                      east = QStringLiteral("Asia/Tokyo");
        // The zone and skew sets that the generated rows take in turn.
        struct Clocks {
            QString a, b;
            double skewB;
        };
        const QList<Clocks> clocks{{utc, east, 0}, {west, utc, 600}, {east, west, -600}};
        // One pair of offline edits. An empty firstB means the order of return makes no
        // difference; with both empty, the expected text is the joined one filled in below.
        struct Case {
            const char *name;
            QString editA, editB;
            QString firstA, firstB; // expected when A, or B, is back first
        };
        // The last field of the shown map, its links. The fields before it are title, tags, state
        // and nodes, a node being written as id=text@x,y.
        const QString link = QStringLiteral("|n1>n2");
        // In "one text both ways" the device back first keeps its text in n1, and the other's text
        // goes to a copy linked from n1. That is the only case here whose result depends on the
        // order.
        const QList<Case> cases{
            {"two nodes", "text n1 A-text", "text n2 B-text",
             "Resplan||active|n1=A-text@0,0;n2=B-text@300,0" + link, {}},
            {"moved vs renamed", "move n1 50 60", "text n1 B-text",
             "Resplan||active|n1=B-text@50,60;n2=två@300,0" + link, {}},
            {"title vs tags", "title Semester", "tag jobb",
             "Semester|jobb|active|n1=ett@0,0;n2=två@300,0" + link, {}},
            {"node deleted vs edited", "delnode n2", "text n2 B-text",
             "Resplan||active|n1=ett@0,0;n2=B-text@300,0" + link, {}},
            {"trash vs edit", "trash", "text n1 B-text",
             "Resplan||trashed|n1=B-text@0,0;n2=två@300,0" + link, {}},
            {"one text both ways", "text n1 A-text", "text n1 B-text",
             "Resplan||active|copy-of-n1=B-text;n1=A-text@0,0;n2=två@300,0|n1>copy-of-n1;n1>n2",
             "Resplan||active|copy-of-n1=A-text;n1=B-text@0,0;n2=två@300,0|n1>copy-of-n1;n1>n2"},
            {"one text, different lines", "text n1 ett\\nA", "text n1 B\\nett", {}, {}},
        };
        int row = 0;
        for (const Case &c : cases) {
            for (const bool aFirst : {true, false}) {
                // Counts over all rows instead of per case, so the two orders of a case get
                // different clocks: "two nodes" runs with the first set when A is back first and
                // the second when B is.
                const Clocks &k = clocks[row++ % clocks.size()];
                const QString first = aFirst ? QStringLiteral("A") : QStringLiteral("B");
                const QString second = aFirst ? QStringLiteral("B") : QStringLiteral("A");
                // The condition is "A first, or no separate result for B first". "Two nodes" with
                // B first thus uses firstA, while "one text both ways" uses firstB.
                QString expected = aFirst || c.firstB.isEmpty() ? c.firstA : c.firstB;
                // From "ett", A made "ett, A" and B made "B, ett"; the join keeps the common line
                // once, with B's line before it and A's after. The line break is written as a
                // backslash and an n, since a real one would end the command.
                if (expected.isEmpty()) // the line-wise join, whoever is first
                    expected = QStringLiteral("Resplan||active|n1=B\\nett\\nA@0,0;n2=två@300,0") + link;
                // Both away; each edits offline; back one after the other, then
                // the first restarts and finds the second's edit.
                const QString steps = QStringLiteral("A two; B start; A stop; B stop; A offline; A %1; A stop; "
                                                     "B offline; B %2; B stop; %3 start; %4 start; %3 restart")
                                          .arg(c.editA, c.editB, first, second);
                // B's zone differs in each clock set, so its name in the row title tells which set
                // was used.
                QTest::addRow("%s, %s back first, %s", c.name, qPrintable(first), qPrintable(k.b))
                    << k.a << k.b << k.skewB << steps << expected;
            }
        }
        QTest::newRow("online, saved at the same moment")
            << utc << east << 600.0 << "A two; B start; AB text n1 A-text | text n2 B-text"
            << "Resplan||active|n1=A-text@0,0;n2=B-text@300,0" + link;
        // B still holds the map when it comes back, and must drop it instead of sending it up
        // again.
        QTest::newRow("deleted for good while B was away")
            << utc << east << 600.0 << "A two; B start; B stop; A purge; B start; A restart" << "<none>";
        // Unlike the row above, B has an unsent edit, and that outweighs the deletion: the map
        // returns on both devices, with B's text in it.
        QTest::newRow("deleted for good on A, edited on B offline")
            << west << utc << -600.0
            << "A two; B start; B stop; B offline; B text n2 B-text; B stop; A purge; B start; A restart"
            << "Resplan||active|n1=ett@0,0;n2=B-text@300,0" + link;
        // B's editor was opened before A's change. Leaving it untouched must not write the older
        // content back over A-text.
        QTest::newRow("open in B's editor, left untouched")
            << utc << west << 0.0 << "A two; B start; B edit; A text n1 A-text; B eleave; B restart"
            << "Resplan||active|n1=A-text@0,0;n2=två@300,0" + link;
        // Here the editor does have something to save, but only n2 may change; n1 as B's editor
        // first had it must not replace A-text.
        QTest::newRow("open in B's editor, edited there")
            << east << utc << -600.0 << "A two; B start; B edit; A text n1 A-text; B etext n2 B-text; B eleave; A restart"
            << "Resplan||active|n1=A-text@0,0;n2=B-text@300,0" + link;
        // C returns first, then A, then B. A and C restart at the end to fetch what came up after
        // them.
        QTest::newRow("three devices")
            << utc << west << 600.0
            << "A two; B start; C start; A stop; B stop; C stop; A offline; A text n1 A-text; A stop; "
               "B offline; B text n2 B-text; B stop; C offline; C tag C-tag; C stop; C start; A start; B start; "
               "A restart; C restart"
            << "Resplan|C-tag|active|n1=A-text@0,0;n2=B-text@300,0" + link;
        // A template is shown with one field more than a map, and this one has no links, so the
        // text ends with a bare separator.
        QTest::newRow("template: name vs text")
            << west << east << 0.0
            << "A tpl Mall; B start; A stop; B stop; A offline; A tplname Ny mall; A stop; B offline; "
               "B tpltext t1 B-text; B stop; B start; A start; B restart"
            << "Ny mall||Mall||active|t1=B-text@0,0|";
    }

    void conflictingEditsAreMerged() {
        QFETCH(QString, zoneA);
        QFETCH(QString, zoneB);
        QFETCH(double, skewB);
        QFETCH(QString, steps);
        QFETCH(QString, expected);

        const QString email = QStringLiteral("merge%1@example.com").arg(++m_users);
        // C exists in each row but is started only by steps that name it; its clock is 30 seconds
        // slow.
        Peer a(zoneA, 0), b(zoneB, skewB), c(QStringLiteral("Europe/Stockholm"), -30);
        QMap<QString, Peer *> peers{{"A", &a}, {"B", &b}, {"C", &c}};
        // "used" collects the devices that were started, so the final comparison leaves C out of
        // rows for two.
        QSet<QString> signedIn, offline, used;
        QString id;
        bool isTemplate = false;
        // Maps and templates have separate show commands; isTemplate is set by the step that
        // creates the object.
        auto show = [&](Peer &p) { return p.ask((isTemplate ? QStringLiteral("showtpl ") : QStringLiteral("show ")) + id); };
        auto settle = [&](Peer &p) { QVERIFY(p.ask(QStringLiteral("settle")).has_value()); };
        // Also serves offline starts, telling them apart by the address. A device's first start
        // must be online, because signing in needs the server.
        auto startOn = [&](const QString &name, const QString &url) {
            Peer &p = *peers[name];
            used.insert(name);
            QVERIFY(p.start(url, m_server.key()));
            if (url == m_server.url())
                offline.remove(name);
            else
                offline.insert(name);
            if (!signedIn.contains(name)) {
                QVERIFY(p.ask(QStringLiteral("request ") + email).has_value());
                QVERIFY(p.ask(QStringLiteral("verify %1 %2").arg(email, m_server.lastCode(email))).has_value());
                signedIn.insert(name);
            }
            if (!offline.contains(name))
                settle(p);
        };
        // Whoever else is online has what `from` has before the next step.
        auto spread = [&](const QString &from) {
            // The wanted state is read once from the device that made the change; the others are
            // then asked until they show the same.
            const std::optional<QString> want = show(*peers[from]);
            QVERIFY(want.has_value());
            for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
                if (it.key() == from || !it.value()->running() || offline.contains(it.key()))
                    continue;
                QTRY_COMPARE_WITH_TIMEOUT(show(*it.value()), want, kEventGuardMs);
                settle(*it.value());
            }
        };

        for (const QString &rawStep : steps.split(u';')) {
            const QString step = rawStep.trimmed();
            // Everything after the second word stays together, so arguments may hold spaces: "A
            // tplname Ny mall" gives A, tplname and "Ny mall".
            const QString who = step.section(u' ', 0, 0), what = step.section(u' ', 1, 1);
            const QString args = step.section(u' ', 2);
            if (who == u"AB") {
                // Two commands written before either is answered.
                const QStringList both = step.section(u' ', 1).split(QStringLiteral(" | "));
                // Puts the id after the command word: "text n1 A-text" becomes "text", the id,
                // then "n1 A-text".
                const QString forA = both[0].section(u' ', 0, 0) + u' ' + id + u' ' + both[0].section(u' ', 1);
                const QString forB = both[1].section(u' ', 0, 0) + u' ' + id + u' ' + both[1].section(u' ', 1);
                a.post(forA);
                b.post(forB);
                QVERIFY(a.answer(forA).has_value());
                QVERIFY(b.answer(forB).has_value());
                // A settles twice because B's edit may reach the server only after A's first
                // round; the second lets A fetch it.
                settle(a);
                settle(b);
                settle(a);
                // No spread here, as neither device alone is the model for the other; the
                // comparison at the end covers both.
                continue;
            }
            Peer &p = *peers[who];
            if (what == u"two" || what == u"tpl") {
                if (!p.running())
                    startOn(who, m_server.url());
                isTemplate = what == u"tpl";
                id = p.ask(what == u"two" ? QStringLiteral("two Resplan") : QStringLiteral("tpl ") + args)
                         .value_or(QString());
                QVERIFY(!id.isEmpty());
                settle(p);
            } else if (what == u"start") {
                startOn(who, m_server.url());
            } else if (what == u"offline") {
                // Signed in (the session is on disk), but nobody answers there.
                startOn(who, QStringLiteral("http://127.0.0.1:9"));
            } else if (what == u"stop") {
                p.stop();
            } else if (what == u"restart") {
                p.stop();
                startOn(who, m_server.url());
            } else {
                // Turns the step into the program's command. "title" is sent as rename, trash,
                // edit and purge take only the id, and etext and eleave go without one, as they
                // act on the editor that edit opened. The rest are sent as word, id, arguments.
                QString command;
                if (what == u"title")
                    command = QStringLiteral("rename %1 %2").arg(id, args);
                else if (what == u"trash" || what == u"edit" || what == u"purge")
                    command = what + u' ' + id;
                else if (what == u"etext" || what == u"eleave")
                    command = what + (args.isEmpty() ? QString() : u' ' + args);
                else
                    command = what + u' ' + id + (args.isEmpty() ? QString() : u' ' + args);
                QVERIFY(p.ask(command).has_value());
                // An offline edit stays on the device until a later online start, so there is
                // nothing to wait for.
                if (!offline.contains(who)) {
                    settle(p);
                    // What is done in an open editor isn't expected on other devices until eleave,
                    // so edit and etext are not compared.
                    if (what != u"edit" && what != u"etext")
                        spread(who);
                }
            }
        }
        // Everyone back and settled: the same map everywhere, nothing left to send.
        for (const QString &name : used)
            if (!peers[name]->running() || offline.contains(name)) {
                // A device still running against the dead address has to be stopped before it can
                // start against the server; for one already stopped this does nothing.
                peers[name]->stop();
                startOn(name, m_server.url());
            }
        for (const QString &name : used) {
            Peer &p = *peers[name];
            // As text, so that a failure shows what the device ended with.
            QTRY_COMPARE_WITH_TIMEOUT(show(p).value_or(QStringLiteral("<no answer>")), expected, kEventGuardMs);
            settle(p);
            // Equal maps are not enough: an edit left in the queue could still change the result
            // later.
            QCOMPARE(p.ask(QStringLiteral("unsent")), std::optional(QStringLiteral("0")));
        }
    }
};

// Runs on a plain core application, so the test needs no display.
QTEST_GUILESS_MAIN(TstSyncDevices)
#include "tst_sync_devices.moc"
