// SPDX-License-Identifier: Apache-2.0

#include "backend/backend_project.h"
#include "backend/supabase_client.h"
#include "corvala_config.h"
#include "services/auth_service.h"
#include "faulty_proxy.h"
#include "localbase_process.h"
#include "test_support.h"

#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>
#include <csignal>
#include <memory>

// The backend client against localbase, a real server over PostgreSQL.
class TstSupabaseClient : public QObject {
    Q_OBJECT

    LocalbaseProcess m_server;

    // The directory decides which session file the client reads in init(). Two clients one after
    // the other on the same directory stand for a restart of the program, and clients on different
    // directories stand for separate devices. The directory has to outlive the client, so tests
    // declare the QTemporaryDir first.
    std::unique_ptr<SupabaseClient> makeClient(const LocalbaseProcess &server, const QString &dir) {
        auto c = std::make_unique<SupabaseClient>(server.url(), server.key(), dir);
        c->init();
        return c;
    }

    // Has to run before the client on `dir` is made, as the tests that use it count on init()
    // reading the file. The file is closed when `f` goes out of scope, so the content is on disk
    // by the time this returns.
    static void writeSession(const QString &dir, const QJsonObject &raw) {
        QFile f(QDir(dir).filePath(QStringLiteral("session.json")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(raw).toJson());
    }

    // Requests a code, reads it from the inbox and signs in with it.
    static void signIn(SupabaseClient &c, LocalbaseProcess &server, const QString &email) {
        // The code must be requested before the inbox is read. `server` has to be the process that
        // answers `c`, either directly or through a proxy as in lostRenewalIsAskedAgain, or its
        // inbox would hold no code for this request.
        await(c.signInWithOtp(email));
        const QString code = server.lastCode(email);
        QVERIFY(!code.isEmpty());
        await(c.verifyOtp(email, code));
        QVERIFY(c.session().has_value());
    }

    // A map as its JSON file has it, with text that needs escaping.
    static QJsonObject mapJson(const QString &id, const QString &title) {
        // The text mixes non-ASCII letters, quotes, an ampersand, a newline and a percent sign,
        // and the position has a negative fraction. Tests compare the whole object after it has
        // been to the server and back, so a loss in any of these shows up.
        const QJsonObject node{{"id", "n1"}, {"text", QStringLiteral("\u00c5sa & \"\u00d6rjan\"\n100%")},
                               {"x", -12.5}, {"y", 40},
                               {"w", 140},   {"h", 64}};
        return {{"id", id},
                {"title", title},
                {"createdAt", "2025-03-07T09:05:02.153412"},
                {"updatedAt", "2025-03-07T09:05:03.000001"},
                {"nodes", QJsonArray{node}},
                {"edges", QJsonArray{}},
                {"tags", QJsonArray{"a+b"}},
                {"trashed", false}};
    }

    // The title goes into both the column and the JSON in `data`, so the two agree. `userId` is
    // free to name somebody other than the signed-in user, which errorTexts uses to provoke a
    // refusal. The fixed `updated_at` lies in the past on purpose: tableRoundTrip checks that the
    // server puts its own time there.
    static QJsonObject mapRow(const QString &id, const QString &userId, const QString &title) {
        return {{"id", id},
                {"user_id", userId},
                {"title", title},
                {"data", mapJson(id, title)},
                {"updated_at", "2025-03-07T08:05:03.000Z"}};
    }

private slots:
    // A message of the feed that cannot be read (a number beyond a double,
    // which PostgreSQL's jsonb keeps) is not passed over in silence.
    void unreadableFeedMessageIsTold() {
        QWebSocketServer server(QStringLiteral("feed"), QWebSocketServer::NonSecureMode);
        // Without a port given, listen() takes a free one. It must come before the connection is
        // built, because serverPort() has the number only from then on.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QWebSocket *> sockets;
        connect(&server, &QWebSocketServer::newConnection, this,
                [&] { sockets.append(server.nextPendingConnection()); });
        RealtimeConnection connection(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())),
                                      QStringLiteral("key"));
        // Set up before the message is sent, so the signal cannot be missed.
        QSignalSpy unreadable(&connection, &RealtimeConnection::unreadableMessage);
        connection.channel(QStringLiteral("public:maps:user=u"))->subscribe();
        QTRY_VERIFY_WITH_TIMEOUT(!sockets.isEmpty(), kEventGuardMs);
        // The largest double is about 1.8e308, so 1e400 does not fit. The rest of the frame is
        // well formed and names the subscribed topic, which leaves the number as the one reason it
        // cannot be read.
        sockets.first()->sendTextMessage(QStringLiteral(R"([null,null,"realtime:public:maps:user=u","postgres_changes",{"x":1e400}])"));
        QTRY_COMPARE_WITH_TIMEOUT(unreadable.size(), 1, kEventGuardMs);
        // A frame that reads, but is none of ours, is not news.
        sockets.first()->sendTextMessage(QStringLiteral(R"([null,null,"other","x",{}])"));
        // That a signal does not come cannot be waited for, so the event loop runs for a while and
        // the count must still be 1 afterwards.
        QTest::qWait(100);
        QCOMPARE(unreadable.size(), 1);
        // The sockets are children of `server`. Deleting them here, while it is still alive, takes
        // them off its list of children, so they are not deleted a second time with it.
        qDeleteAll(sockets);
    }

    // Qt Test runs this before the other tests wherever it stands among the slots, and runs none
    // of them if it fails.
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("PGHOST"), "run through ctest, which starts PostgreSQL");
        // This one process serves many tests, and rows written by one are still there for the
        // next. Tests that count rows therefore sign in under an address of their own. Tests that
        // stop the server or need other options start their own process.
        QVERIFY(m_server.start(QStringLiteral("tst_supabase_client")));
    }

    void codeRequestAndVerify() {
        QTemporaryDir dir;
        auto c = makeClient(m_server, dir.path());
        QList<AuthEvent> events;
        QObject context;
        c->onAuthStateChange(&context, [&](AuthEvent e) { events << e; });
        // QTRY_COMPARE keeps the event loop turning, so it does not matter whether the event comes
        // inside the call or a little later. Comparing the whole list also catches an event too
        // many.
        QTRY_COMPARE(events, QList<AuthEvent>{AuthEvent::InitialSession});

        signIn(*c, m_server, QStringLiteral("ada@example.com"));
        QTRY_COMPARE(events, (QList<AuthEvent>{AuthEvent::InitialSession, AuthEvent::SignedIn}));
        // A copy, so the checks below look at one and the same session even if the client replaces
        // its own.
        const BackendSession s = *c->session();
        QCOMPARE(s.user.email, std::optional<QString>(QStringLiteral("ada@example.com")));
        QVERIFY(!s.user.id.isEmpty());
        QVERIFY(s.expiresAt > QDateTime::currentSecsSinceEpoch());

        // The persisted session is for the user's eyes only.
        const QFileInfo file(c->sessionFilePath());
        QVERIFY(file.exists());
        // Qt reports the rights of the current user next to those of the owner, and here they are
        // the same person. The user flags are masked out, and what is left must be exactly read
        // and write for the owner, mode 0600. A single flag for group or others fails the
        // comparison.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // A listener added later first hears the latest event.
        QList<AuthEvent> late;
        c->onAuthStateChange(&context, [&](AuthEvent e) { late << e; });
        QTRY_COMPARE(late, QList<AuthEvent>{AuthEvent::SignedIn});
    }

    // An installed program without a project of its own is given one on the
    // sign-in screen: it signs in to it, and cannot leave it while signed in.
    void projectChosenAtRunTime() {
        QTemporaryDir dir;
        SupabaseClient c({}, {}, dir.path());
        c.init();
        AuthService auth(c);
        // The spy is in place before the keeper is set, because setting the keeper is itself one
        // of the two signals counted below.
        QSignalSpy changed(&auth, &AuthService::projectChanged);
        QStringList kept;
        auth.setProjectKeeper([&](const QString &url, const QString &key) { kept << url << key; }, false);
        QVERIFY(!auth.configured());
        // One address with a scheme that is not accepted, one without a host, one good address
        // with a blank key, and one text that is no address. setProject() answers with a message
        // when it refuses and with an empty string when it accepts.
        for (const auto &[url, key] : {std::pair{QStringLiteral("ftp://example.org"), QStringLiteral("k")},
                                       std::pair{QStringLiteral("https://"), QStringLiteral("k")},
                                       std::pair{QStringLiteral("https://example.org"), QStringLiteral("  ")},
                                       std::pair{QStringLiteral("inte en adress"), QStringLiteral("k")}}) {
            QVERIFY2(!auth.setProject(url, key).isEmpty(), qPrintable(url));
            QVERIFY(!auth.configured());
        }
        // A refused project must not reach the keeper, or it would be stored and come back at the
        // next start.
        QVERIFY(kept.isEmpty());
        // The slash and the spaces are added by the test, as they easily come along when an
        // address is pasted. The keeper must get the bare address and key, which the comparison
        // with `kept` checks.
        QCOMPARE(auth.setProject(m_server.url() + QStringLiteral("/ "), QStringLiteral(" ") + m_server.key()),
                 QString());
        QVERIFY(auth.configured());
        QCOMPARE(kept, (QStringList{m_server.url(), m_server.key()}));
        QCOMPARE(changed.count(), 2); // the keeper, then the project

        signIn(c, m_server, QStringLiteral("grace@example.com"));
        QCOMPARE(auth.setProject(QStringLiteral("https://other.example"), QStringLiteral("k")),
                 QStringLiteral("Logga ut innan du byter server."));
        QCOMPARE(c.projectUrl(), m_server.url());
        // The project can be dropped only after signing out, as the refusal just above shows.
        await(c.signOut());
        // Forgotten with two empty texts.
        QCOMPARE(auth.setProject({}, {}), QString());
        QVERIFY(!auth.configured());
        // The first two entries are the project accepted earlier. The refusal while signed in
        // added none, so what follows is exactly the empty address and the empty key.
        QCOMPARE(kept.mid(2), (QStringList{QString(), QString()}));

        // Fixed by the environment: shown, not changed.
        auth.setProjectKeeper({}, true);
        // With the second argument of setProjectKeeper() true, even an address and key that were
        // accepted before are turned down.
        QVERIFY(!auth.setProject(m_server.url(), m_server.key()).isEmpty());
        QVERIFY(!auth.configured());
    }

    // The environment over the user's choice over the build's own; half a
    // pair counts for nothing.
    void projectResolved_data() {
        // Both list columns hold an address and a key, in that order. The source is compared as an
        // int, a type Qt Test can store and print without further registration.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("source");
        const int env = int(BackendProject::Source::Environment), saved = int(BackendProject::Source::Saved),
                  build = int(BackendProject::Source::Build);
        QTest::newRow("environment wins") << QStringList{"https://env.example", "e"}
                                          << QStringList{"https://saved.example", "s"} << "https://env.example" << env;
        // The environment has an address but no key, so it is skipped as a whole. The saved
        // address must not be mixed with anything from it.
        QTest::newRow("half an environment") << QStringList{"https://env.example", ""}
                                             << QStringList{"https://saved.example", "s"} << "https://saved.example"
                                             << saved;
        QTest::newRow("saved") << QStringList{"", ""} << QStringList{"https://saved.example", "s"}
                               << "https://saved.example" << saved;
        // The environment is empty and the saved pair lacks its key, so the choice falls through
        // to the address built into the program.
        QTest::newRow("half saved") << QStringList{"", ""} << QStringList{"https://saved.example", ""}
                                    << QStringLiteral(CORVALA_SUPABASE_URL) << build;
        QTest::newRow("nothing") << QStringList{"", ""} << QStringList{"", ""} << QStringLiteral(CORVALA_SUPABASE_URL)
                                 << build;
    }
    void projectResolved() {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, saved);
        QFETCH(QString, url);
        QFETCH(int, source);
        QTemporaryDir dir;
        // An INI file in the temporary directory keeps the test away from the settings of whoever
        // runs it.
        QSettings settings(dir.filePath("settings.conf"), QSettings::IniFormat);
        BackendProject::save(settings, saved[0], saved[1]);
        // True only for the row "half saved". The address is written straight into the settings,
        // so that half a pair is really there for resolve() to find, whatever save() made of it.
        if (saved[1].isEmpty() && !saved[0].isEmpty())
            settings.setValue("server/url", saved[0]);
        // Starts out empty rather than as a copy of the process environment, so variables set on
        // the machine do not change the result. A row's empty text is inserted as a variable that
        // is set but blank.
        QProcessEnvironment env;
        env.insert("CORVALA_SUPABASE_URL", environment[0]);
        env.insert("CORVALA_SUPABASE_KEY", environment[1]);
        const BackendProject project = BackendProject::resolve(env, settings);
        QCOMPARE(project.url, url);
        QCOMPARE(int(project.source), source);
    }

    // Each row runs refusedCodes once. The rows differ in what happens between getting a code and
    // using it, and all end in the same refusal.
    void refusedCodes_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("wrong code") << "wrong";
        QTest::newRow("code used twice") << "reused";
        QTest::newRow("expired code") << "expired";
        QTest::newRow("earlier code after a newer one") << "superseded";
        QTest::newRow("right code after five wrong ones") << "guessed";
    }

    void refusedCodes() {
        QFETCH(QString, kind);
        LocalbaseProcess shortCodes;
        // A pointer, so that the steps below are the same for the shared server and for the one
        // with short-lived codes, which is started for the "expired" row alone.
        LocalbaseProcess *server = &m_server;
        if (kind == QLatin1String("expired")) {
            QVERIFY(shortCodes.start(QStringLiteral("tst_supabase_client_otp"), {"--otp-expiry", "1"}));
            server = &shortCodes;
        }
        QTemporaryDir dir;
        auto c = makeClient(*server, dir.path());
        // The kind is part of the address, so each row has a user, an inbox and a count of wrong
        // guesses of its own.
        const QString email = QStringLiteral("bert.%1@example.com").arg(kind);
        await(c->signInWithOtp(email));
        QString code = server->lastCode(email);
        if (kind == QLatin1String("wrong")) {
            // The real code could by chance be 000000, and then 111111 is sent instead. The code
            // tried is thus wrong in either case.
            code = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        } else if (kind == QLatin1String("reused")) {
            // The first use succeeds and signs the client in. The sign-out is needed because the
            // checks at the end want no session and no session file, which must then be the result
            // of the refused second use.
            await(c->verifyOtp(email, code));
            await(c->signOut());
        } else if (kind == QLatin1String("expired")) {
            // The codes last one second here. Waiting a little over two leaves room for a server
            // that counts in whole seconds.
            QTest::qWait(2100);
        } else if (kind == QLatin1String("guessed")) {
            // `code` itself stays untouched, so the check after the branches sends the right one
            // as the sixth attempt and must see it refused.
            const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
            for (int i = 0; i < 5; ++i)
                QCOMPARE(failureOf(c->verifyOtp(email, wrong)), QStringLiteral("Token has expired or is invalid"));
        } else {
            // The remaining kind is "superseded". A second code is requested but not read, so
            // `code` still holds the first one.
            await(c->signInWithOtp(email));
        }
        // The words are the same for each kind, so the message does not give away whether a code
        // was wrong, old or already spent.
        QCOMPARE(failureOf(c->verifyOtp(email, code)), QStringLiteral("Token has expired or is invalid"));
        QVERIFY(!c->session());
        QVERIFY(!QFile::exists(c->sessionFilePath()));
    }

    void refreshBeforeExpiry() {
        LocalbaseProcess server;
        QVERIFY(server.start(QStringLiteral("tst_supabase_client_short"), {"--jwt-expiry", "10"}));
        QTemporaryDir dir;
        auto c = makeClient(server, dir.path());
        signIn(*c, server, QStringLiteral("cleo@example.com"));
        // A copy of the first session, taken before any renewal. It is the measure for the renewed
        // one and is later written to disk as the stale session.
        const BackendSession first = *c->session();
        // A channel joined with the first token; the server closes channels
        // whose token runs out, unless each new one is handed on.
        RealtimeChannel *ch = c->channel(QStringLiteral("public:maps:user=") + first.user.id);
        QList<RowChange> changes;
        ch->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("maps"),
                              QStringLiteral("user_id=eq.") + first.user.id,
                              [&](const RowChange &rc) { changes << rc; });
        ch->subscribe();
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, kEventGuardMs);
        // Created once the channel has joined, so the joining itself is not counted. Any later
        // change of state, such as a channel closed and joined anew, would be, and the test wants
        // none.
        QSignalSpy channelStates(ch, &RealtimeChannel::stateChanged);
        QSignalSpy events(c.get(), &SupabaseClient::authStateChanged);
        // The moment of the renewal itself, not of the test's next look at it,
        // which a loaded machine can delay past the old token's end.
        qint64 renewedAtMs = 0;
        // Keeps the time of the first event only, since further renewals follow while the test
        // runs and must not overwrite it.
        connect(c.get(), &SupabaseClient::authStateChanged, this, [&] {
            if (!renewedAtMs)
                renewedAtMs = QDateTime::currentMSecsSinceEpoch();
        });

        // Renewed halfway through its ten seconds, before it runs out: five
        // seconds of slack for a loaded machine to answer the renewal.
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), kEventGuardMs);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::TokenRefreshed);
        // `expiresAt` is in seconds and the clock reading in milliseconds, hence the factor. On
        // failure the margin is printed: a renewal 5 s into a life of 10 s leaves about 5000, and
        // a negative number tells how late it was.
        QVERIFY2(renewedAtMs < first.expiresAt * 1000,
                 qPrintable(QString::number(first.expiresAt * 1000 - renewedAtMs)));
        const BackendSession second = *c->session();
        QVERIFY(second.accessToken != first.accessToken);
        QVERIFY(second.refreshToken != first.refreshToken);
        // Lets the new token end at the same second as the old one, but not earlier. With a
        // renewal after about 5 s the ends lie near 10 and 15.
        QVERIFY(second.expiresAt > first.expiresAt - 1);
        QCOMPARE(second.user.id, first.user.id);

        // It goes on renewing: past the first token's end the tables answer.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > first.expiresAt + 1, kEventGuardMs);
        // Renewals at half of ten seconds fall near 5 s and 10 s, and the wait above ends past 11
        // s, so at least two must have come.
        QVERIFY(events.size() >= 2);
        // By now the first token has run out, so an answer from the tables shows that the client
        // sends a renewed one. The user has written no maps yet, hence no rows.
        const QJsonArray rows = await(
            c->select(QStringLiteral("maps"), QStringLiteral("id"), {{QStringLiteral("user_id"), first.user.id}}));
        QCOMPARE(rows.size(), 0);
        QCOMPARE(channelStates.size(), 0);
        // The same check for the feed: the change must arrive over the channel that was joined
        // with the first token, without a new subscribe().
        await(c->upsert(QStringLiteral("maps"), mapRow(QStringLiteral("late1"), first.user.id, QStringLiteral("L"))));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, kEventGuardMs);

        // The spent refresh token is refused, and a client holding it is
        // signed out by its own refresh.
        QTemporaryDir staleDir;
        {
            // The client's own file holds a newer session by now, so the old one is written by
            // hand into another directory. The inner scope closes the file before the stale client
            // reads it.
            QFile f(staleDir.filePath(QStringLiteral("session.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(first.raw).toJson());
        }
        auto stale = makeClient(server, staleDir.path());
        QVERIFY(stale->session().has_value());
        // Two things are wanted: the caller gets the server's words, and the client drops the
        // session instead of keeping one it can no longer renew.
        QCOMPARE(failureOf(stale->refreshSession()), QStringLiteral("Invalid Refresh Token: Already Used"));
        QVERIFY(!stale->session());
        QCOMPARE(stale->latestEvent(), AuthEvent::SignedOut);
    }

    void signOutWithServerDown() {
        LocalbaseProcess server;
        QVERIFY(server.start(QStringLiteral("tst_supabase_client")));
        QTemporaryDir dir;
        auto c = makeClient(server, dir.path());
        signIn(*c, server, QStringLiteral("dora@example.com"));
        server.stop();

        // Set up after the sign-in, so the sign-out is the first event it can see.
        QSignalSpy events(c.get(), &SupabaseClient::authStateChanged);
        // The task is kept and not yet awaited. The checks that follow run before control returns
        // to the event loop, so they see what signOut() did inside the call itself.
        auto task = c->signOut();
        // Gone on this device before the server has been asked.
        QVERIFY(!c->session());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::SignedOut);
        QVERIFY(!QFile::exists(c->sessionFilePath()));
        // Only now is the task waited for. It is moved because a coroutine task has a single
        // owner. The failure to reach the server is still reported to the caller, although the
        // session on this device is already gone.
        QCOMPARE(failureOf(std::move(task)), QStringLiteral("Connection refused"));
        QVERIFY(!c->session());
    }

    void sessionRestoredAfterRestart() {
        QTemporaryDir dir;
        QString userId;
        {
            // The inner scope destroys the client without signing out, which leaves the session
            // file behind for the next one.
            auto c = makeClient(m_server, dir.path());
            signIn(*c, m_server, QStringLiteral("eva@example.com"));
            userId = c->session()->user.id;
        }
        // Restored from disk alone: this client has no server to ask.
        auto offline =
            std::make_unique<SupabaseClient>(QStringLiteral("http://127.0.0.1:1"), m_server.key(), dir.path());
        offline->init();
        QVERIFY(offline->session().has_value());
        QCOMPARE(offline->session()->user.id, userId);
        QCOMPARE(offline->session()->user.email, std::optional<QString>(QStringLiteral("eva@example.com")));
        // Destroyed before the next client is made on the same directory, so that two clients do
        // not share one session file.
        offline.reset();

        auto c = makeClient(m_server, dir.path());
        QCOMPARE(c->session()->user.id, userId);
        // Being restored is not enough: the write and the read show that the server still accepts
        // the session. The user has no other maps, so the count is exactly one.
        await(c->upsert(QStringLiteral("maps"), mapRow(QStringLiteral("restored1"), userId, QStringLiteral("R"))));
        QCOMPARE(await(c->select(QStringLiteral("maps"), QStringLiteral("id"), {{QStringLiteral("user_id"), userId}}))
                     .size(),
                 1);
    }

    // Each row spoils one thing. The expiry in the rows that have a numeric one lies far ahead, so
    // the session is not turned down for its age but for the part that is missing.
    void unusableSessionFileIgnored_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"access_token\": ");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("no refresh token")
            << QByteArray("{\"access_token\":\"a\",\"expires_at\":4102444800,\"user\":{\"id\":\"u\"}}");
        QTest::newRow("no user") << QByteArray(
            "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_at\":4102444800}");
        QTest::newRow("expiry as text") << QByteArray(
            "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_at\":\"soon\",\"user\":{\"id\":\"u\"}}");
    }

    void unusableSessionFileIgnored() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("session.json")), content);
        auto c = makeClient(m_server, dir.path());
        QVERIFY(!c->session());
        // The client has to report its ordinary first event, as on a first start, and not a
        // sign-out or an error.
        QCOMPARE(c->latestEvent(), AuthEvent::InitialSession);
        // Left as it was until a sign-in replaces it.
        QCOMPARE(readFile(c->sessionFilePath()), content);
        signIn(*c, m_server, QStringLiteral("pia@example.com"));
        QVERIFY(readFile(c->sessionFilePath()) != content);
    }

    void expiredSessionRenewedAtStart() {
        LocalbaseProcess server;
        QVERIFY(server.start(QStringLiteral("tst_supabase_client_short"), {"--jwt-expiry", "2"}));
        QTemporaryDir dir;
        {
            // The client goes out of scope right after the sign-in, so it is not there to renew
            // the token while the test waits.
            auto c = makeClient(server, dir.path());
            signIn(*c, server, QStringLiteral("fia@example.com"));
        }
        // Longer than the two seconds a token lasts here, so the access token on disk has run out
        // when the next client starts.
        QTest::qWait(2500);
        auto c = makeClient(server, dir.path());
        // An expired access token does not make the session unusable, as the refresh token can
        // still renew it. The user counts as signed in from the start.
        QVERIFY(c->session().has_value());
        // Attached after init(), so the test relies on the renewal being announced from the event
        // loop and not from inside init().
        QSignalSpy events(c.get(), &SupabaseClient::authStateChanged);
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), kEventGuardMs);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::TokenRefreshed);
        QVERIFY(c->session()->expiresAt > QDateTime::currentSecsSinceEpoch());
    }

    void tableRoundTrip() {
        QTemporaryDir dir, otherDir;
        auto c = makeClient(m_server, dir.path());
        signIn(*c, m_server, QStringLiteral("gun@example.com"));
        const QString uid = c->session()->user.id;
        const QList<SupabaseClient::Filter> mine{{QStringLiteral("user_id"), uid}};

        // Characters a query string gives meaning to travel as themselves.
        const QString id = QStringLiteral("m+1 &x=%2F#é");
        await(c->upsert(QStringLiteral("maps"), mapRow(id, uid, QStringLiteral("Första"))));
        await(c->upsert(QStringLiteral("maps"), mapRow(QStringLiteral("m2"), uid, QStringLiteral("Andra"))));
        // The same id as the first row, so this one replaces it. Three writes thus leave two rows,
        // and the changed title shows that the last write won.
        await(c->upsert(QStringLiteral("maps"), mapRow(id, uid, QStringLiteral("Ändrad"))));

        const QJsonArray rows =
            await(c->select(QStringLiteral("maps"), QStringLiteral("id, title, data, updated_at"), mine));
        QCOMPARE(rows.size(), 2);
        // No order was asked for, so the row is looked up by its id instead of by position.
        QJsonObject row;
        for (const auto &r : rows)
            if (r.toObject().value(QLatin1String("id")).toString() == id)
                row = r.toObject();
        // keys() returns the names in alphabetical order, not in the order of the select. The list
        // must hold the four requested columns and nothing more, so `user_id` is absent.
        QCOMPARE(row.keys(), (QStringList{"data", "id", "title", "updated_at"}));
        QCOMPARE(row.value(QLatin1String("title")).toString(), QStringLiteral("Ändrad"));
        QCOMPARE(row.value(QLatin1String("data")).toObject(), mapJson(id, QStringLiteral("Ändrad")));
        // The server's time, not the one the row was sent with.
        const QDateTime at = QDateTime::fromString(row.value(QLatin1String("updated_at")).toString(), Qt::ISODateWithMs);
        // The row was sent with a time in March 2025. Five minutes leave room for a slow machine
        // and still tell that time from the present.
        QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 300);

        // The id now stands in a filter rather than in the body. If the plus sign were read as a
        // space, or `%2F` as a slash, no row would match.
        const QJsonArray byId =
            await(c->select(QStringLiteral("maps"), QStringLiteral("id"), {{QStringLiteral("id"), id}}));
        QCOMPARE(byId.size(), 1);

        // Another user neither sees nor deletes the rows.
        auto other = makeClient(m_server, otherDir.path());
        signIn(*other, m_server, QStringLiteral("hugo@example.com"));
        QCOMPARE(await(other->select(QStringLiteral("maps"), QStringLiteral("id"), mine)).size(), 0);
        // The filter names the right row and the right owner. Only the identity behind the request
        // is wrong, and the count of two afterwards shows that nothing was deleted.
        await(other->remove(QStringLiteral("maps"), {{QStringLiteral("id"), id}, {QStringLiteral("user_id"), uid}}));
        QCOMPARE(await(c->select(QStringLiteral("maps"), QStringLiteral("id"), mine)).size(), 2);

        // The same filters as the other user's attempt, now from the owner, and this time one row
        // goes.
        await(c->remove(QStringLiteral("maps"), {{QStringLiteral("id"), id}, {QStringLiteral("user_id"), uid}}));
        const QJsonArray left = await(c->select(QStringLiteral("maps"), QStringLiteral("id"), mine));
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().toObject().value(QLatin1String("id")).toString(), QStringLiteral("m2"));

        // Templates: a null description comes back as null.
        const QJsonObject tpl{{"id", "t1"},
                              {"user_id", uid},
                              {"name", "Mall"},
                              {"description", QJsonValue::Null},
                              {"snapshot", mapJson(QStringLiteral("t1"), QStringLiteral("S"))},
                              {"updated_at", "2025-03-07T08:05:03.5Z"}};
        // The snapshot is nested JSON like a map's `data` and is likewise compared as a whole
        // object.
        await(c->upsert(QStringLiteral("user_templates"), tpl));
        const QJsonArray tpls = await(c->select(QStringLiteral("user_templates"),
                                                QStringLiteral("id, name, description, snapshot, updated_at"), mine));
        QCOMPARE(tpls.size(), 1);
        QVERIFY(tpls.first().toObject().value(QLatin1String("description")).isNull());
        QCOMPARE(tpls.first().toObject().value(QLatin1String("snapshot")).toObject(),
                 tpl.value(QLatin1String("snapshot")).toObject());
    }

    // A project whose owner capped reads far below the client's page: every
    // row still comes, once, ids that a query string gives meaning to included,
    // and none of another user's.
    void selectAllPastACap() {
        LocalbaseProcess server;
        QVERIFY(server.start(QStringLiteral("tst_supabase_client_capped"), {"--max-rows", "2"}));
        QTemporaryDir dir, otherDir;
        auto c = makeClient(server, dir.path());
        signIn(*c, server, QStringLiteral("nora@example.com"));
        auto other = makeClient(server, otherDir.path());
        signIn(*other, server, QStringLiteral("olle@example.com"));
        // A row of another user in the same table, which would appear in the result if the reads
        // were not kept to their owner.
        await(other->upsert(QStringLiteral("maps"),
                            mapRow(QStringLiteral("o1"), other->session()->user.id, QStringLiteral("O"))));
        const QString uid = c->session()->user.id;
        // Besides the characters of a query string there are commas, dots and parentheses, which
        // have a meaning in PostgREST filters, and letters outside ASCII. They matter if an id is
        // used to say where the next page begins.
        QStringList ids{QStringLiteral("m+1 &x=%2F#é"), QStringLiteral("a"), QStringLiteral("b,c"),
                        QStringLiteral("z.(1)"), QStringLiteral("Ö")};
        for (const QString &id : ids)
            await(c->upsert(QStringLiteral("maps"), mapRow(id, uid, QStringLiteral("T"))));
        const QList<SupabaseClient::Filter> mine{{QStringLiteral("user_id"), uid}};

        // Shows that the cap is in force: a plain select gives two of the five rows and says
        // nothing of the rest.
        QCOMPARE(await(c->select(QStringLiteral("maps"), QStringLiteral("id"), mine)).size(), 2);
        QStringList got;
        // With two rows an answer, five rows take at least three requests, so an answer shorter
        // than the client asked for must not be taken for the last one.
        for (const QJsonValue &v : await(c->selectAll(QStringLiteral("maps"), QStringLiteral("id, title"), mine)))
            got << v.toObject().value(QLatin1String("id")).toString();
        // Both lists are sorted by the same rule, as the database may order letters such as Ö
        // differently. A missing, repeated or foreign row makes the lists differ.
        got.sort();
        ids.sort();
        QCOMPARE(got, ids);
    }

    void realtimeEventsFromAnotherClient() {
        QTemporaryDir dirA, dirB, dirC;
        auto a = makeClient(m_server, dirA.path());
        auto b = makeClient(m_server, dirB.path());
        auto stranger = makeClient(m_server, dirC.path());
        signIn(*a, m_server, QStringLiteral("ines@example.com"));
        signIn(*b, m_server, QStringLiteral("ines@example.com"));
        signIn(*stranger, m_server, QStringLiteral("jon@example.com"));
        const QString uid = a->session()->user.id;
        // Two sign-ins with one address must give one user, or the changes made by `b` would not
        // match the filter that `a` listens with.
        QCOMPARE(b->session()->user.id, uid);

        QList<RowChange> changes;
        RealtimeChannel *ch = a->channel(QStringLiteral("public:maps:user=") + uid);
        ch->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("maps"),
                              QStringLiteral("user_id=eq.") + uid, [&](const RowChange &c) { changes << c; });
        // Connected before subscribe(), so that a message sent right after the join is not lost.
        QSignalSpy system(ch, &RealtimeChannel::systemMessage);
        ch->subscribe();
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, kEventGuardMs);
        // Joined alone does not yet mean that changes are delivered. The test waits for the
        // message confirming the link to PostgreSQL before it writes anything.
        QTRY_VERIFY(!system.isEmpty());
        QCOMPARE(system.first().at(1).toString(), QStringLiteral("Subscribed to PostgreSQL"));

        // Each change is awaited before the next: like the real server,
        // localbase drops an insert or update whose row is gone by the time
        // it looks.
        await(b->upsert(QStringLiteral("maps"), mapRow(QStringLiteral("rt1"), uid, QStringLiteral("Ny"))));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, kEventGuardMs);
        await(b->upsert(QStringLiteral("maps"), mapRow(QStringLiteral("rt1"), uid, QStringLiteral("Ändrad"))));
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 2, kEventGuardMs);
        // Somebody else's row is none of this channel's business.
        const QString otherUid = stranger->session()->user.id;
        // The stranger's writes come between the second and the third change of the user's own. If
        // one leaked through, it would take the place of the delete in `changes` or make the count
        // exceed three.
        await(stranger->upsert(QStringLiteral("maps"),
                               mapRow(QStringLiteral("rt-other"), otherUid, QStringLiteral("X"))));
        await(stranger->remove(QStringLiteral("maps"), {{QStringLiteral("id"), QStringLiteral("rt-other")},
                                                        {QStringLiteral("user_id"), otherUid}}));
        await(b->remove(QStringLiteral("maps"),
                        {{QStringLiteral("id"), QStringLiteral("rt1")}, {QStringLiteral("user_id"), uid}}));

        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, kEventGuardMs);
        QCOMPARE(changes[0].kind, RowChange::Kind::Insert);
        QCOMPARE(changes[0].table, QStringLiteral("maps"));
        QCOMPARE(changes[0].newRow.value(QLatin1String("data")).toObject(),
                 mapJson(QStringLiteral("rt1"), QStringLiteral("Ny")));
        QCOMPARE(changes[1].kind, RowChange::Kind::Update);
        QCOMPARE(changes[1].newRow.value(QLatin1String("title")).toString(), QStringLiteral("Ändrad"));
        QCOMPARE(changes[2].kind, RowChange::Kind::Delete);
        // A delete brings the id and nothing else, so a handler cannot take the title or the owner
        // from the old row.
        QCOMPARE(changes[2].oldRow, (QJsonObject{{"id", "rt1"}}));
        // Gives a late or doubled change time to arrive before the count is checked once more.
        QTest::qWait(300);
        QCOMPARE(changes.size(), 3);

        // The task is awaited before the next write, so that the change cannot slip in while the
        // channel is still being left.
        await(a->removeChannel(ch));
        await(b->upsert(QStringLiteral("maps"), mapRow(QStringLiteral("rt2"), uid, QStringLiteral("Efter"))));
        QTest::qWait(500);
        QCOMPARE(changes.size(), 3);
    }

    void realtimeCutAndRestored() {
        LocalbaseProcess server;
        // A server of its own, since it is stopped halfway and the shared one is needed by other
        // tests.
        QVERIFY(server.start(QStringLiteral("tst_supabase_client_cut")));
        QTemporaryDir dirA, dirB;
        auto a = makeClient(server, dirA.path());
        signIn(*a, server, QStringLiteral("kim@example.com"));
        const QString uid = a->session()->user.id;

        QList<RowChange> changes;
        RealtimeChannel *ch = a->channel(QStringLiteral("public:templates:user=") + uid);
        ch->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("user_templates"),
                              QStringLiteral("user_id=eq.") + uid, [&](const RowChange &c) { changes << c; });
        ch->subscribe();
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, kEventGuardMs);

        server.stop();
        // A lost connection puts the channel in the errored state by itself, without any call from
        // the test.
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Errored, kEventGuardMs);
        // Long enough for attempts to reconnect to be refused.
        QTest::qWait(3500);
        // The client keeps the address it was made with, so the server has to come back on the
        // same one.
        QVERIFY(server.restart());
        // Back-off of 1 s, then 2 s...
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, 20'000);

        // Signs in after the restart with the same address. It must get the same user id, because
        // the row below is written under the id known to `a`.
        auto b = makeClient(server, dirB.path());
        signIn(*b, server, QStringLiteral("kim@example.com"));
        const QJsonObject tpl{{"id", "cut1"},
                              {"user_id", uid},
                              {"name", "Mall"},
                              {"description", "d"},
                              {"snapshot", mapJson(QStringLiteral("cut1"), QStringLiteral("S"))},
                              {"updated_at", "2025-03-07T08:05:03.5Z"}};
        await(b->upsert(QStringLiteral("user_templates"), tpl));
        // The channel joined again without a second subscribe(), and its handler and filter still
        // work. Exactly one change also shows that the handler was not registered twice.
        QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, kEventGuardMs);
        QCOMPARE(changes[0].kind, RowChange::Kind::Insert);
        QCOMPARE(changes[0].newRow.value(QLatin1String("id")).toString(), QStringLiteral("cut1"));
    }

    void realtimeHeartbeatNoticesDeadPeer() {
        // A server that stops answering without closing the connection.
        LocalbaseProcess server;
        QVERIFY(server.start(QStringLiteral("tst_supabase_client_cut")));
        QTemporaryDir dir;
        auto a = makeClient(server, dir.path());
        signIn(*a, server, QStringLiteral("lo@example.com"));
        RealtimeChannel *ch = a->channel(QStringLiteral("public:maps:user=x"));
        ch->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("maps"),
                              QStringLiteral("user_id=eq.x"), [](const RowChange &) {});
        // A short interval, set before the connection is opened, so that a missing answer is
        // noticed well within the five seconds allowed below.
        a->realtime()->setHeartbeatInterval(300);
        ch->subscribe();
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, kEventGuardMs);
        QSignalSpy closed(a->realtime(), &RealtimeConnection::closed);
        // SIGSTOP freezes the process with its sockets open. The network reports no close, so only
        // the unanswered heartbeat can reveal that the server is gone.
        const qint64 pid = server.pid();
        ::kill(pid_t(pid), SIGSTOP);
        QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), 5'000);
        ::kill(pid_t(pid), SIGCONT);
        // The process runs again by now, and the channel must join once more on its own. The long
        // limit leaves room for the growing pauses between attempts.
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, 20'000);
    }

    void serverChecksTokens() {
        // A token whose claims were changed after signing names another user
        // in vain, at the tables and at realtime.
        QTemporaryDir dir, forgedDir;
        auto c = makeClient(m_server, dir.path());
        signIn(*c, m_server, QStringLiteral("nils@example.com"));
        QJsonObject raw = c->session()->raw;
        QList<QByteArray> parts = raw.value(QLatin1String("access_token")).toString().toLatin1().split('.');
        // A JWT is header, claims and signature, joined by dots. Only the middle part is changed
        // below, so the old signature no longer fits the claims.
        QCOMPARE(parts.size(), 3);
        // JWTs use the URL alphabet of Base64 without padding. The same options serve for reading
        // and writing, so the altered token is well formed and fails on its signature alone.
        constexpr auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
        QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], b64)).object();
        claims.insert(QStringLiteral("sub"), QStringLiteral("00000000-0000-0000-0000-000000000002"));
        parts[1] = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(b64);
        raw.insert(QStringLiteral("access_token"), QString::fromLatin1(parts.join('.')));
        writeSession(forgedDir.path(), raw);
        auto forged = makeClient(m_server, forgedDir.path());

        RealtimeChannel *ch = forged->channel(QStringLiteral("public:maps:user=x"));
        ch->onPostgresChanges(QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("maps"),
                              QStringLiteral("user_id=eq.x"), [](const RowChange &) {});
        QSignalSpy system(ch, &RealtimeChannel::systemMessage);
        ch->subscribe();
        QTRY_VERIFY_WITH_TIMEOUT(!system.isEmpty(), kEventGuardMs);
        QCOMPARE(system.first().at(0).toString(), QStringLiteral("error"));
        QCOMPARE(system.first().at(1).toString(),
                 QStringLiteral("InvalidJWTToken: The token provided is not a valid JWT"));
        // The refusal comes as a system message of kind "error", and the channel must not count as
        // joined after it.
        QVERIFY(ch->state() != RealtimeChannel::State::Joined);
        // Removed before the renewal below, so that what follows is about the tables alone.
        await(forged->removeChannel(ch));

        // Refused at the tables (401, not "JWT expired"), the token is renewed
        // once: the request goes on as the session's own user.
        QSignalSpy events(forged.get(), &SupabaseClient::authStateChanged);
        // The id from the untouched session, not the one put into the claims. The write below is
        // allowed only if the renewed token speaks for this user again.
        const QString own = c->session()->user.id;
        await(forged->upsert(QStringLiteral("maps"), mapRow(QStringLiteral("forged1"), own, QStringLiteral("F"))));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::TokenRefreshed);
        QVERIFY(forged->session()->accessToken != raw.value(QLatin1String("access_token")).toString());
        // No filter is given, so the count of one depends on the server showing each user only
        // their own rows. The row is deleted afterwards.
        QCOMPARE(await(forged->select(QStringLiteral("maps"), QStringLiteral("id"), {})).size(), 1);
        await(forged->remove(QStringLiteral("maps"), {{QStringLiteral("id"), QStringLiteral("forged1")}}));

        // With a refresh token the server does not know either, the session ends.
        QTemporaryDir hopelessDir;
        // The access token is still the altered one, and now the way out through a renewal is
        // closed as well.
        raw.insert(QStringLiteral("refresh_token"), QStringLiteral("nothing-the-server-gave"));
        writeSession(hopelessDir.path(), raw);
        auto hopeless = makeClient(m_server, hopelessDir.path());
        // Wraps select() in a task without a result, the form passed to failureOf() elsewhere. The
        // client is a parameter and not a capture, because parameters are copied into the
        // coroutine's frame while captures stay in the lambda object. A null text would mean that
        // nothing failed.
        QVERIFY(!failureOf([](SupabaseClient *f) -> QCoro::Task<> {
                     co_await f->select(QStringLiteral("maps"), QStringLiteral("id"), {});
                 }(hopeless.get()))
                     .isNull());
        QVERIFY(!hopeless->session());
        QCOMPARE(hopeless->latestEvent(), AuthEvent::SignedOut);
    }

    // -1 stands for no usable header and 0 for no wait, so the two must not be mixed up. Text that
    // is neither a number nor a date, and a negative number, count as no header.
    void retryAfter_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("seconds") << QByteArray(" 120 ") << qint64(120'000);
        QTest::newRow("none") << QByteArray() << qint64(-1);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("words") << QByteArray("soon") << qint64(-1);
        // In milliseconds this is 86,400,000,000,000, far more than 32 bits hold. It must come out
        // as the cap and not as an overflowed number.
        QTest::newRow("seconds beyond the cap") << QByteArray("86400000000") << SupabaseClient::kMaxRetryAfterMs;
        QTest::newRow("date ahead") << QByteArray("Sun, 04 Jan 2026 12:00:30 GMT") << qint64(30'000);
        // An hour before `now`. A moment already past means no wait, not a negative one.
        QTest::newRow("date past") << QByteArray("Sun, 04 Jan 2026 11:00:00 GMT") << qint64(0);
        QTest::newRow("date beyond the cap") << QByteArray("Mon, 05 Jan 2026 12:00:00 GMT")
                                             << SupabaseClient::kMaxRetryAfterMs;
    }

    // Retry-After as seconds or as an HTTP date, from the moment it came.
    void retryAfter() {
        QFETCH(QByteArray, header);
        QFETCH(qint64, ms);
        // A fixed moment instead of the clock, so the date rows give the same result on any day:
        // 12:00:30 is 30 s ahead, or 30,000 ms.
        const QDateTime now(QDate(2026, 1, 4), QTime(12, 0), Qt::UTC);
        QCOMPARE(SupabaseClient::retryAfterMs(header, now), ms);
    }

    // The server spends the refresh token before it answers: an answer cut
    // on its way is asked for again within the reuse interval, and the
    // session goes on. A server error is asked again too.
    void lostRenewalIsAskedAgain() {
        LocalbaseProcess server;
        QVERIFY(server.start(QStringLiteral("tst_supabase_client_reuse"), {"--refresh-reuse-interval", "10"}));
        FaultyProxy proxy(QUrl(server.url()));
        QTemporaryDir dir;
        // Built by hand instead of through makeClient(), which would take the address of the
        // server and so go around the proxy.
        auto c = std::make_unique<SupabaseClient>(proxy.url(), server.key(), dir.path());
        c->init();
        signIn(*c, server, QStringLiteral("pia@example.com"));
        const BackendSession first = *c->session();

        // Shared between the rule and the test: the rule takes one fault off the list for each
        // renewal it meets, and the test checks afterwards that both were used.
        auto faults = std::make_shared<QList<FaultyProxy::Fault::Kind>>(
            QList{FaultyProxy::Fault::Kind::CutAnswer, FaultyProxy::Fault::Kind::Answer});
        // Set only after the sign-in, which therefore passes undisturbed. Requests other than a
        // renewal, and renewals after the list is empty, get a default Fault.
        proxy.rule = [faults](const QByteArray &request) {
            if (!request.startsWith("POST /auth/v1/token") || faults->isEmpty())
                return FaultyProxy::Fault{};
            // The first renewal has its answer cut, the second gets the 502 written here, and the
            // third meets an empty list. One call to refreshSession() must come through all three.
            return FaultyProxy::Fault{faults->takeFirst(),
                                      "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
        };
        QSignalSpy events(c.get(), &SupabaseClient::authStateChanged);
        await(c->refreshSession());
        QVERIFY(faults->isEmpty());
        QVERIFY(c->session());
        QVERIFY(c->session()->refreshToken != first.refreshToken);
        // Listeners hear of the result and not of the attempts, so the two failed ones leave no
        // event.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::TokenRefreshed);
        QCOMPARE(await(c->select(QStringLiteral("maps"), QStringLiteral("id"), {})).size(), 0);
    }

    void expiredTokenRenewedOnRefusal() {
        // The session says the token lives on, the server knows better: the
        // client renews it and asks again.
        LocalbaseProcess server;
        QVERIFY(server.start(QStringLiteral("tst_supabase_client_short"), {"--jwt-expiry", "2"}));
        QTemporaryDir dir, laterDir;
        QJsonObject raw;
        {
            // This client must be gone before the wait. If it lived on, it would renew the session
            // and spend the refresh token that `raw` holds.
            auto c = makeClient(server, dir.path());
            signIn(*c, server, QStringLiteral("olle@example.com"));
            raw = c->session()->raw;
        }
        // Moves the end an hour ahead in the file only. The token itself still ends after two
        // seconds, so by its own reckoning the client has no reason to renew before it asks.
        raw.insert(QStringLiteral("expires_at"), double(QDateTime::currentSecsSinceEpoch() + 3600));
        raw.insert(QStringLiteral("expires_in"), 3600);
        {
            QFile f(laterDir.filePath(QStringLiteral("session.json")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(raw).toJson());
        }
        QTest::qWait(2500);
        auto c = makeClient(server, laterDir.path());
        QSignalSpy events(c.get(), &SupabaseClient::authStateChanged);
        const QString uid = c->session()->user.id;
        // The caller sees an ordinary answer: the refusal, the renewal and the second attempt all
        // happen inside this one select().
        QCOMPARE(
            await(c->select(QStringLiteral("maps"), QStringLiteral("id"), {{QStringLiteral("user_id"), uid}})).size(),
            0);
        // Exactly one renewal for one refused request.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::TokenRefreshed);
    }

    // The texts are compared word for word, as they are what a user may be shown. The first is the
    // program's own, in Swedish, while the others are passed on in English as they came.
    void errorTexts_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not configured") << "unconfigured"
                                        << "Synkronisering är inte konfigurerad i den här versionen av Corvala.";
        QTest::newRow("server unreachable") << "unreachable"
                                            << "Connection refused";
        QTest::newRow("malformed address") << "bad email"
                                           << "Unable to validate email address: invalid format";
        QTest::newRow("row of another user") << "foreign row"
                                             << "new row violates row-level security policy for table \"maps\"";
        QTest::newRow("unknown table") << "unknown table"
                                       << "Could not find the table 'public.nosuch' in the schema cache";
        QTest::newRow("wrong column") << "bad column"
                                      << "column \"nosuch\" does not exist";
        QTest::newRow("wrong key") << "bad key"
                                   << "Invalid API key";
    }

    void errorTexts() {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        std::unique_ptr<SupabaseClient> c;
        if (what == QLatin1String("unconfigured"))
            c = std::make_unique<SupabaseClient>(QString(), QString(), dir.path());
        else if (what == QLatin1String("unreachable"))
            c = std::make_unique<SupabaseClient>(QStringLiteral("http://127.0.0.1:1"), m_server.key(), dir.path());
        else if (what == QLatin1String("bad key"))
            c = std::make_unique<SupabaseClient>(m_server.url(), m_server.key() + QStringLiteral("x"), dir.path());
        else
            c = makeClient(m_server, dir.path());
        // The client from makeClient() has been through init() already, so in that branch this is
        // a second call, which must not disturb it.
        c->init();

        QString text;
        if (what == QLatin1String("bad email")) {
            text = failureOf(c->signInWithOtp(QStringLiteral("not an address")));
        } else if (what == QLatin1String("unconfigured") || what == QLatin1String("unreachable")
                   || what == QLatin1String("bad key")) {
            // In these three cases the first request fails already, so no sign-in is needed. The
            // address is well formed, which keeps the "bad email" answer out of the way.
            text = failureOf(c->signInWithOtp(QStringLiteral("x@example.com")));
        } else {
            signIn(*c, m_server, QStringLiteral("max@example.com"));
            const QString uid = c->session()->user.id;
            // Signed in as one user but naming another as the owner, which the row-level policy
            // must refuse.
            const QJsonObject foreign = mapRow(
                QStringLiteral("f1"), QStringLiteral("00000000-0000-0000-0000-000000000001"), QStringLiteral("F"));
            const QList<SupabaseClient::Filter> mine{{QStringLiteral("user_id"), uid}};
            if (what == QLatin1String("foreign row")) {
                text = failureOf(c->upsert(QStringLiteral("maps"), foreign));
            } else {
                // As in serverChecksTokens, this turns select() into a task without a result.
                // Table, columns and filters are taken by value, so the coroutine's frame holds
                // its own copies while it waits for the answer.
                auto query = [](SupabaseClient *c, QString table, QString columns,
                                QList<SupabaseClient::Filter> eq) -> QCoro::Task<> {
                    co_await c->select(table, columns, eq);
                };
                text = what == QLatin1String("unknown table")
                           ? failureOf(query(c.get(), QStringLiteral("nosuch"), QStringLiteral("id"), {}))
                           : failureOf(query(c.get(), QStringLiteral("maps"), QStringLiteral("id, nosuch"), mine));
            }
            // Never a secret in what a user may be shown.
            QVERIFY(!text.contains(c->session()->accessToken));
            QVERIFY(!text.contains(c->session()->refreshToken));
        }
        QCOMPARE(text, expected);
    }
};

// Runs on a core application, which has the event loop that sockets and timers need but requires
// no display.
QTEST_GUILESS_MAIN(TstSupabaseClient)
#include "tst_supabase_client.moc"
