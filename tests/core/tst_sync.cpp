// SPDX-License-Identifier: Apache-2.0

#include "sync_device.h"

#include "faulty_proxy.h"
#include "services/sync_rows.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

// A synced table as the program has it, which calls back when the pull has
// fetched its rows: the moment to do something while a pull waits.
class WatchedTable final : public SyncedTable {
public:
    WatchedTable(std::unique_ptr<SyncedTable> inner, std::function<void()> fetched)
        : SyncedTable(inner->info), m_inner(std::move(inner)), m_fetched(std::move(fetched)) {}

    void setHooks(std::function<QCoro::Task<>(QString id)> changed) override { m_inner->setHooks(std::move(changed)); }
    Outbox &outbox() override { return m_inner->outbox(); }
    // A pull asks for what is held right after its fetch.
    QList<Held> held() const override {
        if (m_fetched)
            std::exchange(m_fetched, nullptr)();
        return m_inner->held();
    }
    bool holds(const QString &id) const override { return m_inner->holds(id); }
    bool sameAsHeld(const std::any &record) const override { return m_inner->sameAsHeld(record); }
    SyncBase &base() override { return m_inner->base(); }
    std::any read(const QJsonObject &row) const override { return m_inner->read(row); }
    std::optional<MergeOutcome> merge(const std::optional<QJsonObject> &baseRow,
                                      const std::any &remote) const override {
        return m_inner->merge(baseRow, remote);
    }
    QCoro::Task<QStringList> saveMany(QList<std::any> records) override {
        return m_inner->saveMany(std::move(records));
    }
    QCoro::Task<> save(std::any record) override { return m_inner->save(std::move(record)); }
    QCoro::Task<> remove(QString id) override { return m_inner->remove(std::move(id)); }
    std::optional<QJsonObject> upload(const QString &id, const QString &userId) const override {
        return m_inner->upload(id, userId);
    }

private:
    std::unique_ptr<SyncedTable> m_inner;
    mutable std::function<void()> m_fetched;
};

// Two devices of one user, each with its own data directory, repositories,
// services and state, kept in step through localbase.
class TstSync : public QObject {
    Q_OBJECT

    LocalbaseProcess m_server;

    struct Device : SyncDevice {
        using SyncDevice::SyncDevice;
        QString uid() const { return auth->user()->id; }
        int openChannels() const { return backend->realtime() ? int(backend->realtime()->channels().size()) : 0; }
        QString mapFile(const QString &id) const { return dir.filePath(QStringLiteral("maps/") + id + ".json"); }
    };

    void signIn(Device &d, const QString &email, int timeoutMs = kEventGuardMs) {
        await(d.auth->requestOtp(email));
        const QString code = m_server.lastCode(email.trimmed().toLower());
        QVERIFY(!code.isEmpty());
        await(d.auth->verifyOtp(email, QStringLiteral(" ") + code + QStringLiteral(" ")));
        waitIdle(d, timeoutMs);
    }

    // Generous: a pull of thousands of rows on a loaded shared machine takes a while.
    static void waitIdle(Device &d, int timeoutMs = kEventGuardMs) {
        QTRY_VERIFY_WITH_TIMEOUT(d.sync->isSettled() && d.sync->status() == SyncStatus::Idle, timeoutMs);
        QCOMPARE(d.openChannels(), 2);
    }

    static QJsonArray rows(Device &d, const QString &table, const QString &columns) {
        return await(d.backend->select(table, columns, {{QStringLiteral("user_id"), d.uid()}}));
    }

    static QJsonObject row(Device &d, const QString &table, const QString &id) {
        for (const QJsonValue &v : rows(d, table, QStringLiteral("*")))
            if (v.toObject().value(QLatin1String("id")).toString() == id)
                return v.toObject();
        return {};
    }

    static MapPtr newMap(const QString &title) { return Corvala::empty(title); }

    // The map as another device holds it: the same but for the change time,
    // which is the server's.
    static Corvala asSynced(const Corvala &m, const Corvala &other) {
        Corvala c = m;
        c.updatedAt = other.updatedAt;
        return c;
    }

    // SQL straight into the database, past localbase and its change feed;
    // what it prints, without headers, or nothing on failure.
    std::optional<QString> psql(const QString &sql, const QString &database = {}) {
        QProcess p;
        p.start(QStringLiteral("psql"),
                {"-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", database.isEmpty() ? m_database : database});
        // On standard input: the statement may be longer than one argument may be.
        p.write(sql.toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(kEventGuardMs) || p.exitCode() != 0) {
            qWarning() << p.readAllStandardError();
            return std::nullopt;
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    const QString m_database = QStringLiteral("tst_sync");

private slots:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariableIsSet("PGHOST"), "run through ctest, which starts PostgreSQL");
        QVERIFY(m_server.start(m_database));
    }

    void authService() {
        Device d(m_server);
        QSignalSpy notes(d.auth.get(), &AuthService::changed);
        // The replayed current state.
        QTRY_COMPARE(notes.size(), 1);
        QVERIFY(!d.auth->isLoggedIn());
        QCOMPARE(d.auth->email(), std::nullopt);

        // Sent trimmed and lower-cased: the code is mailed to the plain address.
        await(d.auth->requestOtp(QStringLiteral("  Ada.Auth@Example.COM \t")));
        const QString code = m_server.lastCode(QStringLiteral("ada.auth@example.com"));
        QVERIFY(!code.isEmpty());
        QCOMPARE(failureOf(d.auth->verifyOtp(QStringLiteral("ada.auth@example.com"), QStringLiteral("x") + code)),
                 QStringLiteral("Token has expired or is invalid"));
        await(d.auth->verifyOtp(QStringLiteral(" ADA.auth@example.com"),
                                QStringLiteral("\t") + code + QStringLiteral(" ")));
        QVERIFY(d.auth->isLoggedIn());
        QCOMPARE(d.auth->email(), std::optional<QString>(QStringLiteral("ada.auth@example.com")));
        QTRY_COMPARE(notes.size(), 2);

        // A refresh changes nothing visible and still notifies.
        await(d.backend->refreshSession());
        QTRY_COMPARE(notes.size(), 3);

        auto out = d.auth->signOut();
        QVERIFY(!d.auth->isLoggedIn());
        QCOMPARE(d.auth->email(), std::nullopt);
        await(std::move(out));
        QTRY_COMPARE(notes.size(), 4);
    }

    void unconfiguredBackend() {
        QTemporaryDir dir;
        AppServices s;
        await(AppServices::start(s, {.dataDir = dir.path(), .backendUrl = {}, .backendKey = {}}));
        QCOMPARE(s.sync->status(), SyncStatus::Offline);
        const QString refused = failureOf(s.auth->requestOtp(QStringLiteral("a@b.c")));
        QVERIFY(!refused.isEmpty());
        // The outcome for QML comes after the ticket, even when the step fails at once.
        QSignalSpy done(s.auth.get(), &AuthService::requestOtpDone);
        const int ticket = s.auth->requestOtpAsync(QStringLiteral("a@b.c"));
        QCOMPARE(done.size(), 0);
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.first(), (QVariantList{ticket, false, refused}));
        await(s.maps->save(newMap(QStringLiteral("Lokal"))));
        QTRY_VERIFY(s.sync->isSettled());
        QCOMPARE(s.sync->status(), SyncStatus::Offline);
        QCOMPARE(s.sync->lastError(), QString());
    }

    void rowTimes_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds") << qint64(1741334703123000) << "2025-03-07T08:05:03.123Z";
        QTest::newRow("microseconds") << qint64(1741334703000001) << "2025-03-07T08:05:03.000001Z";
        QTest::newRow("whole second") << qint64(1741334703000000) << "2025-03-07T08:05:03.000Z";
    }

    // Local wall-clock times go out in UTC, whatever this machine's zone.
    void rowTimes() {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(SyncRows::utcText(DateTime::fromLocalMicros(micros)), text);
        QCOMPARE(SyncRows::utcText(DateTime::fromUtcMicros(micros)), text);
    }

    // First sign-in with local work and an empty backend: everything goes up,
    // the trash included; a second device then receives all of it.
    void firstSignInAndPropagation() {
        const QString email = QStringLiteral("eva@example.com");
        Device a(m_server);
        MapPtr kept = newMap(QStringLiteral("Behållen"));
        MapPtr trashed = newMap(QStringLiteral("Slängd"));
        trashed->trashed = true;
        await(a.state->save(kept));
        await(a.state->save(trashed));
        auto tpl = std::make_shared<UserTemplate>(AppState::generateId(), QStringLiteral("Mall"), QString(),
                                                  newMap(QStringLiteral("M")));
        await(a.state->saveTemplate(tpl));

        QSignalSpy statuses(a.sync.get(), &SyncService::changed);
        signIn(a, email);
        QCOMPARE(rows(a, "maps", "id").size(), 2);
        QCOMPARE(rows(a, "user_templates", "id").size(), 1);
        const QJsonObject up = row(a, "maps", trashed->id);
        QCOMPARE(up.value("data").toObject().value("trashed").toBool(), true);
        QCOMPARE(up.value("title").toString(), QStringLiteral("Slängd"));
        QCOMPARE(up.value("rev").toInt(), 1);
        QCOMPARE(row(a, "user_templates", tpl->id).value("description").toString(), QString());

        Device b(m_server);
        signIn(b, email);
        QCOMPARE(b.state->allMaps().size(), 2);
        QCOMPARE(b.maps->byId(trashed->id)->trashed, true);
        QCOMPARE(*b.maps->byId(kept->id), asSynced(*kept, *b.maps->byId(kept->id)));
        QCOMPARE(b.templates->byId(tpl->id)->name, QStringLiteral("Mall"));
        QCOMPARE(b.templates->byId(tpl->id)->updatedAt,
                 *DateTime::parse(row(a, "user_templates", tpl->id).value("updated_at").toString()));
        QVERIFY(QFile::exists(b.mapFile(kept->id)));

        // A new map, an edit, a trash, a restore, a delete for good.
        MapPtr fresh = newMap(QStringLiteral("Ny"));
        await(a.state->save(fresh));
        QTRY_VERIFY_WITH_TIMEOUT(b.maps->byId(fresh->id), kEventGuardMs);
        fresh->title = QStringLiteral("Ändrad");
        fresh->nodes.append(MapNode{fresh->newNodeId(), QStringLiteral("Hej \"du\""), 10, 20, 140, 64});
        await(a.state->save(fresh));
        QTRY_VERIFY_WITH_TIMEOUT(b.maps->byId(fresh->id)->title == QStringLiteral("Ändrad"), kEventGuardMs);
        QCOMPARE(*b.maps->byId(fresh->id), asSynced(*fresh, *b.maps->byId(fresh->id)));
        await(a.state->sendToTrash(fresh->id));
        QTRY_VERIFY_WITH_TIMEOUT(b.maps->byId(fresh->id)->trashed, kEventGuardMs);
        await(a.state->restoreFromTrash(fresh->id));
        QTRY_VERIFY_WITH_TIMEOUT(!b.maps->byId(fresh->id)->trashed, kEventGuardMs);
        await(a.state->deleteMap(fresh->id));
        QTRY_VERIFY_WITH_TIMEOUT(!b.maps->byId(fresh->id), kEventGuardMs);
        QVERIFY(!QFile::exists(b.mapFile(fresh->id)));
        QVERIFY(row(a, "maps", fresh->id).isEmpty());

        // Templates both ways: made on B, removed on A.
        auto tpl2 = std::make_shared<UserTemplate>(AppState::generateId(), QStringLiteral("Andra"),
                                                   QStringLiteral("Beskrivning"), newMap(QStringLiteral("S")));
        await(b.state->saveTemplate(tpl2));
        QTRY_VERIFY_WITH_TIMEOUT(a.templates->byId(tpl2->id), kEventGuardMs);
        QCOMPARE(a.templates->byId(tpl2->id)->description, QStringLiteral("Beskrivning"));
        await(a.state->deleteTemplate(tpl->id));
        QTRY_VERIFY_WITH_TIMEOUT(!b.templates->byId(tpl->id), kEventGuardMs);

        // The echoes of A's own changes left A as it was.
        QCOMPARE(a.state->allMaps().size(), 2);
        QCOMPARE(a.sync->status(), SyncStatus::Idle);

        // Another user sees none of it, and its maps stay apart.
        Device c(m_server);
        signIn(c, QStringLiteral("frans@example.com"));
        QCOMPARE(c.state->allMaps().size(), 0);
        QCOMPARE(c.state->userTemplates().size(), 0);
        MapPtr other = newMap(QStringLiteral("Frans"));
        await(c.state->save(other));
        QTRY_COMPARE_WITH_TIMEOUT(rows(c, "maps", "id").size(), 1, kEventGuardMs);
        QTest::qWait(300);
        QVERIFY(!a.maps->byId(other->id));
        QCOMPARE(rows(a, "maps", "id").size(), 2);

        // Sign-out closes the channels and shows offline; saves stay local.
        const int before = int(rows(a, "maps", "id").size());
        await(b.auth->signOut());
        QTRY_VERIFY_WITH_TIMEOUT(b.sync->isSettled() && b.sync->status() == SyncStatus::Offline, kEventGuardMs);
        QCOMPARE(b.openChannels(), 0);
        await(b.state->save(newMap(QStringLiteral("Offline"))));
        QTest::qWait(300);
        QCOMPARE(rows(a, "maps", "id").size(), before);
    }

    // A first sign-in with copies from before versions were kept: the
    // server's copy is taken wherever nothing changed here, whatever the
    // copies' times say; a change made here is merged with the server's as
    // made on nothing (so a title changed on both sides is the server's, and
    // the user is told). Copies equal to the server's are left as they are.
    void firstPullMergesWithoutBase() {
        const QString email = QStringLiteral("gun@example.com");
        Device a(m_server);
        signIn(a, email);
        const QString uid = a.uid();
        MapPtr same = newMap(QStringLiteral("Servern"));
        MapPtr stale = newMap(QStringLiteral("Servern"));
        MapPtr edited = newMap(QStringLiteral("Servern"));
        MapPtr bothLater = newMap(QStringLiteral("Servern"));
        MapPtr bothEarlier = newMap(QStringLiteral("Servern"));
        for (const MapPtr &m : {same, stale, edited, bothLater, bothEarlier})
            await(a.backend->upsert("maps", SyncRows::mapRow(*m, a.uid())));
        await(a.auth->signOut());

        // Device B has its own copies, made apart from the rows.
        Device b(m_server);
        auto localCopy = [](const MapPtr &m, qint64 shift) {
            MapPtr c = Corvala::fromJson(m->toJson());
            c->title = QStringLiteral("Lokal");
            c->updatedAt = DateTime::fromLocalMicros(m->updatedAt.microsSinceEpoch() + shift);
            return c;
        };
        MapPtr sameHere = Corvala::fromJson(same->toJson());
        sameHere->updatedAt = DateTime::fromLocalMicros(same->updatedAt.microsSinceEpoch() + 5'000'000);
        await(b.maps->save(sameHere, {.silent = true}));
        // Reads as an hour later (a copy from a device in another zone), never edited here.
        await(b.maps->save(localCopy(stale, 3'600'000'000LL), {.silent = true}));
        // The row's own copy, then edited here.
        MapPtr editedHere = Corvala::fromJson(edited->toJson());
        await(b.maps->save(editedHere, {.silent = true}));
        editedHere->title = QStringLiteral("Lokal");
        await(b.maps->save(editedHere));
        // Edited here on an older copy: the row changed too.
        MapPtr laterHere = localCopy(bothLater, -1);
        await(b.maps->save(laterHere, {.silent = true}));
        await(b.maps->save(laterHere));
        MapPtr earlierHere = localCopy(bothEarlier, -1);
        await(b.maps->save(earlierHere, {.silent = true}));
        DateTime::setClockSkew(-3'600'000'000LL);
        await(b.maps->save(earlierHere));
        DateTime::setClockSkew(0);
        QCOMPARE(b.maps->outbox().size(), 3);

        const QByteArray sameFile = readFile(b.mapFile(same->id));
        QSignalSpy told(b.sync.get(), &SyncService::told);
        signIn(b, email);
        QCOMPARE(b.uid(), uid);

        for (const MapPtr &m : {same, stale, edited, bothLater, bothEarlier}) {
            QCOMPARE(b.maps->byId(m->id)->title, QStringLiteral("Servern"));
            const QJsonObject r = row(b, "maps", m->id);
            QCOMPARE(r.value("title").toString(), QStringLiteral("Servern"));
            QCOMPARE(b.maps->syncBase().rev(m->id, uid), std::optional(SyncRows::rowRev(r)));
        }
        QCOMPARE(readFile(b.mapFile(same->id)), sameFile);
        // The three maps changed here, told of by name.
        QCOMPARE(told.size(), 3);
        QVERIFY(told.first().first().toString().contains(QStringLiteral("Båda versionerna finns kvar")));
        QCOMPARE(b.maps->outbox().size(), 0);
        QCOMPARE(b.sync->unsent(), QStringList());
    }

    // More rows than one read answers with: every row arrives, every local-only
    // map goes up, and no local copy goes up over a newer row it was not shown.
    void pullReadsEveryRow() {
        const QString email = QStringLiteral("lena@example.com");
        QString uid;
        {
            Device a(m_server);
            signIn(a, email);
            uid = a.uid();
            await(a.auth->signOut());
        }
        // Device B holds the same copy of most rows, an older one of some,
        // none of others, and a few maps of its own. Its files are written
        // before it starts: saving thousands one by one only takes time.
        constexpr int onServer = 2500, onlyHere = 3;
        Device b(m_server);
        b.close();
        QVERIFY(QDir().mkpath(b.dir.filePath(QStringLiteral("maps"))));
        auto writeLocal = [&](const Corvala &m) { writeFile(b.mapFile(m.id), m.toJson()); };
        const qint64 then = DateTime::nowLocal().microsSinceEpoch() - 3'600'000'000LL;
        QJsonArray rows;
        for (int i = 0; i < onServer; ++i) {
            MapPtr m = newMap(QStringLiteral("Servern"));
            m->updatedAt = DateTime::fromLocalMicros(then + 1'000'000);
            rows.append(QJsonObject{{"id", m->id},
                                    {"user_id", uid},
                                    {"title", m->title},
                                    {"data", QJsonDocument::fromJson(m->toJson()).object()},
                                    {"updated_at", SyncRows::utcText(m->updatedAt)}});
            if (i % 25 == 0) {
                MapPtr older = Corvala::fromJson(m->toJson());
                older->title = QStringLiteral("Lokal");
                older->updatedAt = DateTime::fromLocalMicros(then);
                writeLocal(*older);
            } else if (i % 25 != 1) {
                writeLocal(*m);
            }
        }
        for (int i = 0; i < onlyHere; ++i)
            writeLocal(*newMap(QStringLiteral("Bara här")));
        b.open(m_server);
        QVERIFY(psql(QStringLiteral("insert into public.maps select * from json_populate_recordset(null::public.maps, "
                                    "$rows$%1$rows$);")
                         .arg(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)))));

        signIn(b, email, 120'000);
        QCOMPARE(b.maps->all().size(), onServer + onlyHere);
        int fromServer = 0;
        for (const MapPtr &m : b.maps->all())
            fromServer += m->title == QStringLiteral("Servern");
        QCOMPARE(fromServer, onServer);
        const QString mine = QStringLiteral(" from public.maps where user_id = '%1';").arg(uid);
        QCOMPARE(psql(QStringLiteral("select count(*)") + mine).value_or(QString()),
                 QString::number(onServer + onlyHere));
        QCOMPARE(psql(QStringLiteral("select count(*) filter (where title = 'Lokal')") + mine).value_or(QString()),
                 QStringLiteral("0"));
    }

    // An upload that failed while the server was away goes up with the pull
    // that follows the channels' return, with no edit needed: once the status
    // says idle again, the rows agree with this device.
    void failedUploadSentByNextPull() {
        Device a(m_server);
        signIn(a, QStringLiteral("mona@example.com"));
        MapPtr map = newMap(QStringLiteral("Slängs"));
        await(a.state->save(map));
        auto tpl = std::make_shared<UserTemplate>(AppState::generateId(), QStringLiteral("Före"), QString(),
                                                  newMap(QStringLiteral("M")));
        await(a.state->saveTemplate(tpl));
        QTRY_VERIFY_WITH_TIMEOUT(!row(a, "maps", map->id).isEmpty() && !row(a, "user_templates", tpl->id).isEmpty(),
                                 kEventGuardMs);
        RealtimeChannel *ch = a.backend->realtime()->channels().first();
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, kEventGuardMs);

        m_server.stop();
        await(a.state->sendToTrash(map->id));
        tpl->name = QStringLiteral("Efter");
        await(a.state->saveTemplate(tpl));
        QTRY_COMPARE_WITH_TIMEOUT(a.sync->status(), SyncStatus::Error, kEventGuardMs);

        QVERIFY(m_server.restart());
        QTRY_VERIFY_WITH_TIMEOUT(a.sync->isSettled() && a.sync->status() == SyncStatus::Idle, kEventGuardMs);
        QCOMPARE(row(a, "maps", map->id).value("data").toObject().value("trashed").toBool(), true);
        QCOMPARE(row(a, "user_templates", tpl->id).value("name").toString(), QStringLiteral("Efter"));
    }

    // Uploads the server refuses leave the status in error, counted, with
    // the first reason below; they stay in the outbox and are sent again,
    // and the error clears only when nothing is left unsent.
    void refusedUploadsStayUnsent() {
        const QString email = QStringLiteral("olle@example.com");
        // Another account owns this id already.
        MapPtr taken = newMap(QStringLiteral("Upptagen"));
        {
            Device other(m_server);
            signIn(other, QStringLiteral("annan@example.com"));
            await(other.backend->upsert("maps", SyncRows::mapRow(*taken, other.uid())));
        }
        Device d(m_server);
        MapPtr zero = newMap(QStringLiteral("Noll"));
        zero->nodes.append(
            MapNode{zero->newNodeId(), QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 0, 0, 140, 64});
        MapPtr mine = Corvala::fromJson(taken->toJson());
        for (const MapPtr &m :
             {newMap(QStringLiteral("Ett")), zero, newMap(QStringLiteral("Två")), mine, newMap(QStringLiteral("Tre"))})
            await(d.state->save(m));
        await(d.auth->requestOtp(email));
        await(d.auth->verifyOtp(email, m_server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(d.sync->isSettled() && d.sync->status() == SyncStatus::Error, kEventGuardMs);
        QCOMPARE(d.sync->status(), SyncStatus::Error);
        QCOMPARE(d.sync->lastError(), QStringLiteral("Kunde inte synka 2 kartor"));
        QVERIFY(!d.sync->errorDetail().isEmpty());
        const QStringList unsent = d.sync->unsent();
        QCOMPARE(QSet<QString>(unsent.cbegin(), unsent.cend()),
                 (QSet<QString>{QStringLiteral("Noll"), QStringLiteral("Upptagen")}));
        QCOMPARE(rows(d, "maps", "id").size(), 3);
        QCOMPARE(d.openChannels(), 2);

        // Mended here: the next save sends it, one is left.
        zero->nodes[0].text = QStringLiteral("ab");
        await(d.state->save(zero));
        QTRY_COMPARE_WITH_TIMEOUT(d.sync->lastError(), QStringLiteral("Kunde inte synka 1 karta"), kEventGuardMs);
        QCOMPARE(d.sync->unsent(), QStringList{QStringLiteral("Upptagen")});

        // A later pull tries the rest again; still refused, still told.
        await(d.backend->refreshSession());
        QTRY_VERIFY_WITH_TIMEOUT(d.sync->isSettled() && d.sync->status() == SyncStatus::Error, kEventGuardMs);
        QCOMPARE(d.sync->lastError(), QStringLiteral("Kunde inte synka 1 karta"));
        // Gone here: nothing is left unsent, and the status says so.
        await(d.state->deleteMap(mine->id));
        QTRY_VERIFY_WITH_TIMEOUT(d.sync->isSettled() && d.sync->status() == SyncStatus::Idle, kEventGuardMs);
        QCOMPARE(d.sync->unsent(), QStringList());
    }

    // The server goes away in the middle of a first pull's uploads and comes
    // back: the service tries again by itself, and everything arrives within
    // one retry delay of the server's return, the local-only maps included.
    void recoversWhenTheServerReturns() {
        const QString email = QStringLiteral("pia@example.com");
        constexpr int count = 400;
        Device d(m_server);
        d.close();
        QVERIFY(QDir().mkpath(d.dir.filePath(QStringLiteral("maps"))));
        for (int i = 0; i < count; ++i) {
            const MapPtr m = newMap(QStringLiteral("Karta %1").arg(i));
            writeFile(d.mapFile(m->id), m->toJson());
        }
        d.open(m_server);
        constexpr int lastDelayMs = 2'000;
        d.sync->setRetryDelays(250, lastDelayMs);
        await(d.auth->requestOtp(email));
        await(d.auth->verifyOtp(email, m_server.lastCode(email)));
        // Some have gone up when the server stops.
        QTRY_VERIFY_WITH_TIMEOUT(psql(QStringLiteral("select count(*) > 20 from public.maps m join auth.users u on "
                                                     "u.id = m.user_id where u.email = '%1';")
                                          .arg(email))
                                         .value_or(QString())
                                     == QStringLiteral("t"),
                                 kEventGuardMs);
        m_server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(d.sync->status(), SyncStatus::Error, kEventGuardMs);
        QVERIFY(d.sync->retryPending() || !d.sync->isSettled());
        QVERIFY(d.maps->outbox().size() > 0);
        QTest::qWait(3 * lastDelayMs);

        QVERIFY(m_server.restart());
        QElapsedTimer back;
        back.start();
        QTRY_VERIFY_WITH_TIMEOUT(d.sync->isSettled() && d.sync->status() == SyncStatus::Idle, kEventGuardMs);
        qInfo("idle %lld ms after the server's return", back.elapsed());
        QCOMPARE(rows(d, "maps", "id").size(), count);
        QCOMPARE(d.maps->outbox().size(), 0);
        QCOMPARE(d.openChannels(), 2);
    }

    // A row that cannot be read is passed over: the pull goes on with every
    // other row, the local copy stays as it is, and the status names the map
    // once. Sign-out then clears the error.
    void unreadableRowIsPassedOver() {
        const QString email = QStringLiteral("hugo@example.com");
        Device a(m_server);
        signIn(a, email);
        MapPtr broken = newMap(QStringLiteral("Trasig"));
        QJsonObject bad = SyncRows::mapRow(*broken, a.uid());
        QJsonObject data = bad.value("data").toObject();
        data.remove("nodes");
        bad.insert("data", data);
        // Its id sorts first, so that every other row comes after it.
        bad.insert("id", "0000bad");
        MapPtr good = newMap(QStringLiteral("Hel"));
        await(a.backend->upsert("maps", bad));
        await(a.backend->upsert("maps", SyncRows::mapRow(*good, a.uid())));
        // The feed brings it first: refused, nothing saved.
        QTRY_COMPARE_WITH_TIMEOUT(a.sync->status(), SyncStatus::Error, kEventGuardMs);
        QVERIFY(!a.maps->byId("0000bad"));

        Device b(m_server);
        MapPtr local = newMap(QStringLiteral("Lokal"));
        await(b.maps->save(local));
        const QByteArray file = readFile(b.mapFile(local->id));
        await(b.auth->requestOtp(email));
        await(b.auth->verifyOtp(email, m_server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(b.sync->isSettled() && b.sync->status() == SyncStatus::Error, kEventGuardMs);
        QVERIFY2(b.sync->lastError().startsWith(QStringLiteral("Kartan ”Trasig” på servern kunde inte läsas: ")),
                 qPrintable(b.sync->lastError()));
        QVERIFY(b.sync->lastError().contains(QStringLiteral("nodes")));
        QCOMPARE(b.openChannels(), 2);
        QCOMPARE(readFile(b.mapFile(local->id)), file);
        QVERIFY(b.maps->byId(good->id));
        QVERIFY(!b.maps->byId("0000bad"));
        QCOMPARE(rows(a, "maps", "id").size(), 3);

        // Told once: the next pull meets it again and says nothing.
        emit b.backend->authStateChanged(AuthEvent::SignedIn);
        waitIdle(b);
        QCOMPARE(b.sync->lastError(), QString());

        // Edited elsewhere, still unreadable: a new row, told again.
        bad.insert("updated_at", SyncRows::utcText(DateTime::nowUtc()));
        await(a.backend->upsert("maps", bad));
        QTRY_COMPARE_WITH_TIMEOUT(b.sync->status(), SyncStatus::Error, kEventGuardMs);
        await(b.auth->signOut());
        QTRY_VERIFY_WITH_TIMEOUT(b.sync->isSettled() && b.sync->status() == SyncStatus::Offline, kEventGuardMs);
        QCOMPARE(b.sync->lastError(), QString());
        QCOMPARE(b.openChannels(), 0);
        await(a.backend->remove("maps", {{QStringLiteral("id"), QStringLiteral("0000bad")}}));
    }

    // A map removed for good elsewhere, still here from before this device
    // kept base copies (an older version, or files copied over): the server's
    // tombstone says so, and it is removed here rather than sent back.
    void removedForGoodIsNotSentBack() {
        const QString email = QStringLiteral("tove@example.com");
        Device a(m_server);
        signIn(a, email);
        MapPtr gone = newMap(QStringLiteral("Borta"));
        await(a.state->save(gone));
        waitIdle(a);
        const MapPtr copy = Corvala::fromJson(gone->toJson());
        await(a.state->deleteMap(gone->id));
        waitIdle(a);
        QVERIFY(row(a, "maps", gone->id).isEmpty());

        Device b(m_server);
        await(b.maps->save(copy, {.silent = true}));
        MapPtr kept = newMap(QStringLiteral("Kvar"));
        await(b.maps->save(kept, {.silent = true}));
        signIn(b, email);
        QVERIFY(!b.maps->byId(gone->id));
        QVERIFY(!QFile::exists(b.mapFile(gone->id)));
        QVERIFY(row(a, "maps", gone->id).isEmpty());
        // One never synced and never removed goes up as before.
        QVERIFY(!row(a, "maps", kept->id).isEmpty());
        QCOMPARE(b.sync->unsent(), QStringList());
    }

    void hostileRowIsPassedOver_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("extra"); // a further member of the map's data, or none
        QTest::newRow("number beyond a double") << "0000big" << "1e400";
        QTest::newRow("nesting deeper than the map reader's") << "0000deep" << QString(600, u'[') + QString(600, u']');
        QTest::newRow("nesting deeper than Qt's reader") << "0000deeper" << QString(3000, u'[') + QString(3000, u']');
        QTest::newRow("id too long for a file name") << QString(300, u'l') << QString();
        // Read whole, but larger than the loader would read again from the file.
        QTest::newRow("larger than a map file may be") << "0000huge" << "HUGE";
    }

    // A row the readers cannot take costs only itself: the pull takes every
    // other row and sends what waits here, and the map is named once.
    void hostileRowIsPassedOver() {
        QFETCH(QString, id);
        QFETCH(QString, extra);
        MapPtr hostile = newMap(QStringLiteral("Fientlig"));
        hostile->id = id;
        QString data = QString::fromUtf8(hostile->toJson());
        const bool huge = extra == u"HUGE";
        if (huge)
            extra.clear();
        if (!extra.isEmpty())
            data = QStringLiteral("{\"extra\": %1, ").arg(extra) + data.mid(data.indexOf(u'{') + 1);
        QVERIFY(data.contains(id));
        const QString email = QStringLiteral("%1@example.com").arg(QString::fromLatin1(QTest::currentDataTag()).remove(u' '));
        Device a(m_server);
        signIn(a, email);
        const QString dataSql = huge ? QStringLiteral("jsonb_set('%1'::jsonb, '{extra}', to_jsonb(repeat('x', %2)))")
                                           .arg(QString(data).replace('\'', QStringLiteral("''")))
                                           .arg(kMaxDataFileBytes + 1024)
                                     : QStringLiteral("'%1'::jsonb").arg(QString(data).replace('\'', QStringLiteral("''")));
        QVERIFY(psql(QStringLiteral("insert into public.maps (id, user_id, title, data, updated_at) "
                                    "values ('%1', '%2', 'Fientlig', %3, now());")
                         .arg(id, a.uid(), dataSql)));
        MapPtr good = newMap(QStringLiteral("Hel"));
        await(a.backend->upsert("maps", SyncRows::mapRow(*good, a.uid())));

        Device b(m_server);
        MapPtr local = newMap(QStringLiteral("Lokal"));
        await(b.maps->save(local));
        await(b.auth->requestOtp(email));
        await(b.auth->verifyOtp(email, m_server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(b.sync->isSettled() && b.sync->status() == SyncStatus::Error, kEventGuardMs);
        QVERIFY2(b.sync->lastError().startsWith(QStringLiteral("Kartan ”Fientlig” på servern kunde inte läsas: ")),
                 qPrintable(b.sync->lastError()));
        QVERIFY(b.maps->byId(good->id));
        QVERIFY(!b.maps->byId(id));
        QVERIFY(!row(a, "maps", local->id).isEmpty());
        QCOMPARE(b.maps->outbox().size(), 0);
        QCOMPARE(b.openChannels(), 2);

        // Later edits go up, and the status says so.
        local->title = QStringLiteral("Ändrad");
        await(b.state->save(local));
        QTRY_COMPARE_WITH_TIMEOUT(row(a, "maps", local->id).value("title").toString(), QStringLiteral("Ändrad"),
                                  kEventGuardMs);
        waitIdle(b);
        QVERIFY(psql(QStringLiteral("delete from public.maps where id = '%1';").arg(id)));
    }

    // A row whose data names another map's id is refused, from the feed
    // and from a pull alike: that map keeps its content, and its next upload
    // goes under its own id.
    void rowNamingAnotherIdIsRefused() {
        const QString email = QStringLiteral("lisa@example.com");
        Device a(m_server);
        signIn(a, email);
        MapPtr mine = newMap(QStringLiteral("Min"));
        await(a.state->save(mine));
        waitIdle(a);
        const QByteArray file = readFile(a.mapFile(mine->id));

        MapPtr hijack = newMap(QStringLiteral("Kapad"));
        hijack->id = mine->id;
        QJsonObject bad = SyncRows::mapRow(*hijack, a.uid());
        bad.insert("id", "0000other");
        Device b(m_server);
        signIn(b, email);
        await(b.backend->upsert("maps", bad));
        QTRY_COMPARE_WITH_TIMEOUT(a.sync->status(), SyncStatus::Error, kEventGuardMs);
        QVERIFY2(a.sync->lastError().contains(QStringLiteral("0000other")), qPrintable(a.sync->lastError()));

        Device c(m_server);
        await(c.auth->requestOtp(email));
        await(c.auth->verifyOtp(email, m_server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(c.sync->isSettled() && c.sync->status() == SyncStatus::Error, kEventGuardMs);
        QVERIFY2(c.sync->lastError().startsWith(QStringLiteral("Kartan ”Kapad” på servern kunde inte läsas: ")),
                 qPrintable(c.sync->lastError()));
        for (const Device *d : {&a, &c}) {
            QVERIFY(!d->maps->byId("0000other"));
            QCOMPARE(d->maps->byId(mine->id)->title, QStringLiteral("Min"));
        }
        QCOMPARE(readFile(a.mapFile(mine->id)), file);

        MapPtr edited = std::make_shared<Corvala>(*a.maps->byId(mine->id));
        edited->title = QStringLiteral("Min, ändrad");
        await(a.state->save(edited));
        QTRY_COMPARE_WITH_TIMEOUT(row(a, "maps", mine->id).value("title").toString(), QStringLiteral("Min, ändrad"),
                                  kEventGuardMs);
        QCOMPARE(row(a, "maps", "0000other").value("title").toString(), QStringLiteral("Kapad"));
        await(a.backend->remove("maps", {{QStringLiteral("id"), QStringLiteral("0000other")}}));
    }

    // A map saved while the first pull waits for the templates goes up when
    // the pull ends, and the status does not say all is sent before.
    void editDuringThePullIsSent() {
        const QString email = QStringLiteral("maja@example.com");
        Device d(m_server);
        // The program's tables, the templates' watched; the state goes with
        // the service it was made with.
        d.state.reset();
        d.sync.reset();
        std::vector<std::unique_ptr<SyncedTable>> tables = syncedTables(*d.maps, *d.templates);
        MapPtr edited = newMap(QStringLiteral("Under hämtningen"));
        // Saved and written while the templates' rows are on their way.
        tables.back() = std::make_unique<WatchedTable>(std::move(tables.back()), [&] {
            startDetached(d.maps->save(edited));
            QVERIFY(QTest::qWaitFor([&] { return d.maps->byId(edited->id) != nullptr; }, kEventGuardMs));
            QTest::qWait(20);
        });
        d.sync = std::make_unique<SyncService>(*d.auth, std::move(tables));
        await(d.auth->requestOtp(email));
        await(d.auth->verifyOtp(email, m_server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(d.maps->byId(edited->id) && d.sync->isSettled(), kEventGuardMs);
        QCOMPARE(d.sync->status(), SyncStatus::Idle);
        QCOMPARE(d.maps->outbox().size(), 0);
        QCOMPARE(row(d, "maps", edited->id).value("title").toString(), QStringLiteral("Under hämtningen"));
    }

    // With tokens renewed every second, a pull of thousands of maps goes on
    // with each new token instead of starting again at every renewal.
    void longPullSurvivesRenewals() {
        LocalbaseProcess server;
        const QString database = QStringLiteral("tst_sync_short");
        QVERIFY(server.start(database, {"--jwt-expiry", "2"}));
        const QString email = QStringLiteral("nora@example.com");
        Device a(server);
        await(a.auth->requestOtp(email));
        await(a.auth->verifyOtp(email, server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(a.idle(), kEventGuardMs);
        constexpr int count = 3000;
        QVERIFY(psql(QStringLiteral("insert into public.maps (id, user_id, title, data, updated_at) "
                                    "select 'bulk' || lpad(i::text, 5, '0'), '%1', 'B' || i, jsonb_build_object("
                                    "'id', 'bulk' || lpad(i::text, 5, '0'), 'title', 'B' || i, "
                                    "'createdAt', '2025-03-07T09:05:02.153', 'updatedAt', '2025-03-07T09:05:02.153', "
                                    "'nodes', jsonb_build_array(jsonb_build_object('id', 'n', 'text', repeat('x', 2000), "
                                    "'x', 0, 'y', 0, 'w', 140, 'h', 64)), 'edges', '[]'::jsonb), now() "
                                    "from generate_series(1, %2) i;")
                         .arg(a.uid())
                         .arg(count),
                     database));

        Device b(server);
        QSignalSpy renewals(b.backend.get(), &SupabaseClient::authStateChanged);
        await(b.auth->requestOtp(email));
        await(b.auth->verifyOtp(email, server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(b.idle() && b.maps->all().size() == count, 4 * kEventGuardMs);
        qInfo("%lld auth events during the pull", qlonglong(renewals.size()));
        QCOMPARE(b.openChannels(), 2);
    }

    // A server that asks for a pause (503 with Retry-After) is not asked
    // again sooner.
    void retryAfterIsHonoured() {
        FaultyProxy proxy(QUrl(m_server.url()));
        auto failures = std::make_shared<int>(1);
        proxy.rule = [failures](const QByteArray &request) {
            if (!request.startsWith("GET /rest/v1/maps") || *failures == 0)
                return FaultyProxy::Fault{};
            --*failures;
            return FaultyProxy::Fault{FaultyProxy::Fault::Kind::Answer,
                                      "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 120\r\n"
                                      "Content-Length: 0\r\nConnection: close\r\n\r\n"};
        };
        QTemporaryDir dir;
        AppServices s;
        await(AppServices::start(s, {.dataDir = dir.path(), .backendUrl = proxy.url(), .backendKey = m_server.key()}));
        const QString email = QStringLiteral("otto@example.com");
        await(s.auth->requestOtp(email));
        await(s.auth->verifyOtp(email, m_server.lastCode(email)));
        QTRY_VERIFY_WITH_TIMEOUT(s.sync->isSettled() && s.sync->status() == SyncStatus::Error, kEventGuardMs);
        QCOMPARE(*failures, 0);
        QVERIFY(s.sync->retryPending());
        QVERIFY2(s.sync->retryDueInMs() > 60'000, qPrintable(QString::number(s.sync->retryDueInMs())));
        s.shutdown();
    }

    // Rows from the feed: what the rule table says for each kind.
    void realtimeRules() {
        const QString email = QStringLiteral("ines@example.com");
        Device a(m_server);
        signIn(a, email);
        Device b(m_server);
        signIn(b, email);

        // A template whose description is null.
        MapPtr snap = newMap(QStringLiteral("S"));
        const QJsonObject tplRow{{"id", "tplnull1"},
                                 {"user_id", a.uid()},
                                 {"name", "Utan"},
                                 {"description", QJsonValue::Null},
                                 {"snapshot", QJsonDocument::fromJson(snap->toJson()).object()},
                                 {"updated_at", "2025-03-07T08:05:03.5Z"}};
        await(a.backend->upsert("user_templates", tplRow));
        QTRY_VERIFY_WITH_TIMEOUT(b.templates->byId("tplnull1"), kEventGuardMs);
        QCOMPARE(b.templates->byId("tplnull1")->description, QString());
        QCOMPARE(b.templates->byId("tplnull1")->updatedAt,
                 *DateTime::parse(row(a, "user_templates", "tplnull1").value("updated_at").toString()));
        // An older row for it is taken too: nothing changed here, so the
        // server's copy is the truth, whatever the clocks say.
        QJsonObject older = tplRow;
        older.insert("name", "Äldre");
        older.insert("updated_at", "2025-03-07T08:05:03.4Z");
        await(a.backend->upsert("user_templates", older));
        // A row whose id cannot name a file is refused, and nothing is written.
        MapPtr evil = newMap(QStringLiteral("Ond"));
        evil->id = QStringLiteral("../../evil");
        await(a.backend->upsert("maps", SyncRows::mapRow(*evil, a.uid())));
        QTRY_COMPARE_WITH_TIMEOUT(b.sync->status(), SyncStatus::Error, kEventGuardMs);
        QVERIFY(b.sync->lastError().contains(QStringLiteral("Ogiltigt id")));
        QVERIFY(!QFile::exists(b.dir.filePath("../evil.json")));
        QTRY_COMPARE_WITH_TIMEOUT(b.templates->byId("tplnull1")->name, QStringLiteral("Äldre"), kEventGuardMs);
        await(a.backend->remove("maps", {{QStringLiteral("id"), evil->id}}));
        await(a.backend->remove("user_templates", {{QStringLiteral("id"), QStringLiteral("tplnull1")}}));
        QTRY_VERIFY_WITH_TIMEOUT(!b.templates->byId("tplnull1"), kEventGuardMs);

        // The next successful upload turns the status back.
        await(b.state->save(newMap(QStringLiteral("Bra"))));
        QTRY_COMPARE_WITH_TIMEOUT(b.sync->status(), SyncStatus::Idle, kEventGuardMs);
        QCOMPARE(b.sync->lastError(), QString());
    }

    // Auth-state events in a burst: one channel per table, the status the
    // last reconnect leaves.
    void overlappingReconnects() {
        Device a(m_server);
        signIn(a, QStringLiteral("jon@example.com"));
        for (int i = 0; i < 5; ++i)
            emit a.backend->authStateChanged(AuthEvent::SignedIn);
        QTest::qWait(50);
        waitIdle(a);
        QTest::qWait(300);
        QCOMPARE(a.openChannels(), 2);

        // A sign-out in the middle of a burst ends offline with none open.
        emit a.backend->authStateChanged(AuthEvent::SignedIn);
        auto out = a.auth->signOut();
        emit a.backend->authStateChanged(AuthEvent::SignedIn);
        await(std::move(out));
        QTRY_VERIFY_WITH_TIMEOUT(a.sync->isSettled() && a.sync->status() == SyncStatus::Offline, kEventGuardMs);
        QCOMPARE(a.openChannels(), 0);
    }

    // What another device wrote while this one's feed was cut arrives once
    // the channels have joined again.
    void changesDuringADrop() {
        const QString email = QStringLiteral("kaj@example.com");
        Device b(m_server);
        signIn(b, email);
        const QString uid = b.uid();
        RealtimeChannel *ch = b.backend->realtime()->channels().first();
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Joined, kEventGuardMs);

        m_server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(ch->state(), RealtimeChannel::State::Errored, kEventGuardMs);
        MapPtr meanwhile = newMap(QStringLiteral("Under avbrottet"));
        const QString data = QString::fromUtf8(meanwhile->toJson()).replace('\'', QStringLiteral("''"));
        QVERIFY(psql(QStringLiteral("insert into public.maps (id, user_id, title, data, updated_at) "
                                    "values ('%1', '%2', 't', '%3'::jsonb, now());")
                         .arg(meanwhile->id, uid, data)));
        QVERIFY(m_server.restart());
        QTRY_VERIFY_WITH_TIMEOUT(b.maps->byId(meanwhile->id), kEventGuardMs);
        // Stored with the row's instant as its change time.
        meanwhile->updatedAt = b.maps->byId(meanwhile->id)->updatedAt;
        QCOMPARE(*b.maps->byId(meanwhile->id), asSynced(*meanwhile, *b.maps->byId(meanwhile->id)));
        QVERIFY(DateTime::nowLocal().microsSinceEpoch() - meanwhile->updatedAt.microsSinceEpoch() < 600'000'000LL);
        waitIdle(b);
    }
};

QTEST_GUILESS_MAIN(TstSync)
#include "tst_sync.moc"
