// SPDX-License-Identifier: Apache-2.0

#include "services/user_templates_repo.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Without an id each call gets a fresh one, so several templates can be saved side by side. A
// given id makes the file name predictable, as "a" gives a.json.
TemplatePtr templateNamed(const QString &name, const QString &id = {}) {
    MapPtr snapshot = Corvala::empty(name);
    return std::make_shared<UserTemplate>(id.isEmpty() ? Corvala::newId() : id, name, QString(), snapshot);
}

QStringList names(const TemplateList &list) {
    QStringList out;
    for (const TemplatePtr &t : list)
        out.append(t->name);
    return out;
}

// Compared byte for byte in writesTheTemplateFormat, so key order, the absence of spaces and
// spellings such as 1.0 all matter here. The loading test embeds it as a valid snapshot, which
// leaves the field beside it as the reason for a refusal.
const char *kSnapshot =
    R"({"id":"s","title":"Mall","createdAt":"2025-01-01T00:00:00.000","updatedAt":"2025-01-01T00:00:00.000",)"
    R"("nodes":[{"id":"n","text":"Idé","x":1.0,"y":2.0,"w":140.0,"h":64.0}],"edges":[],"tags":["a"],"trashed":false})";

} // namespace

// Runs the repository against real files in a temporary directory. Its operations are coroutines,
// so each test awaits init() before it saves, removes or lists, and checks the result in memory,
// on disk or through the hooks and the changes signal.
class TestUserTemplatesRepo : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString dir() const { return m_tmp->path() + "/templates"; }

private slots:
    // Qt Test calls this before each test function and each data row. Replacing the pointer
    // deletes the previous directory, so no row sees another's templates.
    void init() { m_tmp = std::make_unique<QTemporaryDir>(); }

    void nameOrder_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("case ignored") << QStringList{"beta", "Alfa", "gamma"} << QStringList{"Alfa", "beta", "gamma"};
        // Compared in lower case, ä is U+00E4, å U+00E5 and ö U+00F6, hence Äpple, åska, Ödla.
        // With case kept, Ö (U+00D6) would come before å.
        QTest::newRow("Swedish letters after z, in code order") << QStringList{"Ödla", "zebra", "åska", "Äpple", "apa"}
                                                                << QStringList{"apa", "zebra", "Äpple", "åska", "Ödla"};
        // The underscore (0x5F) lies between "A" (0x41) and "a" (0x61), so "_x" before "A" holds
        // only if names are folded to lower case, not upper.
        QTest::newRow("digits and punctuation first")
            << QStringList{"b", "1", "_x", "A"} << QStringList{"1", "_x", "A", "b"};
    }

    void nameOrder() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        UserTemplatesRepo repo(m_tmp->path());
        await(repo.init());
        for (const QString &n : given)
            await(repo.save(templateNamed(n)));
        QCOMPARE(names(repo.all()), expected);

        // The same order comes back from the files.
        UserTemplatesRepo again(m_tmp->path());
        await(again.init());
        QCOMPARE(names(again.all()), expected);
    }

    void writesTheTemplateFormat() {
        UserTemplatesRepo repo(m_tmp->path());
        await(repo.init());
        const MapPtr snapshot = Corvala::fromJson(QByteArray(kSnapshot));
        auto tpl = std::make_shared<UserTemplate>("t1", "Mall", "Beskrivning \"citat\"", snapshot,
                                                  *DateTime::parse(u"2020-01-01T00:00:00.000"));
        // Silent keeps the 2020 date; a stamped save would write the current time and the bytes
        // below could not match.
        await(repo.save(tpl, {.silent = true}));
        QCOMPARE(readFile(dir() + "/t1.json"), QByteArray(R"({"id":"t1","name":"Mall","description":)")
                                                   + "\"Beskrivning \\\"citat\\\"\"" + ",\"snapshot\":" + kSnapshot
                                                   + R"(,"updatedAt":"2020-01-01T00:00:00.000"})");
    }

    void readsDefaultsAndRefusesBadTemplates() {
        // The directory is made by hand because the files must be in place before init() loads
        // them.
        QDir().mkpath(dir());
        writeFile(dir() + "/plain.json", QByteArray(R"({"id":"plain","name":"Enkel","snapshot":)") + kSnapshot + "}");
        writeFile(
            dir() + "/no-nodes.json",
            R"({"id":"x","name":"Trasig","snapshot":{"id":"s","createdAt":"2025-01-01","updatedAt":"2025-01-01","edges":[]}})");
        writeFile(dir() + "/no-name.json", QByteArray(R"({"id":"y","snapshot":)") + kSnapshot + "}");
        // A string holding JSON text is not an object, and is refused rather than parsed a second
        // time.
        writeFile(dir() + "/snapshot-string.json", R"({"id":"z","name":"S","snapshot":"{}"})");
        // A missing description becomes empty, as in plain.json, but one of the wrong type refuses
        // the whole template. The same goes for the date in the next file.
        writeFile(dir() + "/description-number.json",
                  QByteArray(R"({"id":"w","name":"D","description":3,"snapshot":)") + kSnapshot + "}");
        writeFile(dir() + "/bad-date.json",
                  QByteArray(R"({"id":"v","name":"D","updatedAt":"igår","snapshot":)") + kSnapshot + "}");

        // Taken before loading, as the lower bound for the time given to a template without
        // updatedAt.
        const DateTime before = DateTime::nowLocal();
        UserTemplatesRepo repo(m_tmp->path());
        await(repo.init());
        // A refused file is skipped on its own and does not stop the others from loading.
        QCOMPARE(names(repo.all()), QStringList({"Enkel"}));
        const TemplatePtr t = repo.byId("plain");
        QCOMPARE(t->description, QString());
        QVERIFY(t->updatedAt >= before); // missing: the time of loading
        QCOMPARE(t->snapshot->nodes.size(), 1);
        QCOMPARE(t->snapshot->nodes[0].text, QStringLiteral("Idé"));
    }

    void saveStampsUnlessSilent() {
        UserTemplatesRepo repo(m_tmp->path());
        await(repo.init());
        int hooked = 0;
        repo.onSaved = [&](TemplatePtr) -> QCoro::Task<> {
            ++hooked;
            co_return;
        };
        const DateTime old = *DateTime::parse(u"2020-01-01T00:00:00.000");
        auto silent = templateNamed("Tyst");
        silent->updatedAt = old;
        await(repo.save(silent, {.silent = true}));
        // save() stamps the very object passed in, so the shared pointer held here shows whether
        // the date moved.
        QCOMPARE(silent->updatedAt, old);
        QCOMPARE(hooked, 0);

        auto loud = templateNamed("Hörs");
        loud->updatedAt = old;
        await(repo.save(loud));
        QVERIFY(loud->updatedAt > old);
        QCOMPARE(hooked, 1);
    }

    void removeAndPublish() {
        UserTemplatesRepo repo(m_tmp->path());
        await(repo.init());
        await(repo.save(templateNamed("A", "a")));
        // Lets a notification still queued from the save go out before the spy is attached;
        // otherwise it could be counted below.
        drainEvents();
        QSignalSpy changes(&repo, &UserTemplatesRepo::changes);
        QStringList deleted;
        repo.onDeleted = [&](QString id) -> QCoro::Task<> {
            deleted.append(id);
            co_return;
        };
        await(repo.remove("a"));
        // Removing an unknown id is no error: it still publishes the list and calls onDeleted,
        // which is why both counts below come to two.
        await(repo.remove("missing"));
        QVERIFY(!QFile::exists(dir() + "/a.json"));
        drainEvents();
        QCOMPARE(changes.count(), 2);
        QVERIFY(changes.last().at(0).value<TemplateList>().isEmpty());
        QCOMPARE(deleted, QStringList({"a", "missing"}));
        // Ids become file names, so one that would climb out of the templates directory throws
        // instead of yielding a path.
        QVERIFY_THROWS_EXCEPTION(CorvalaError, repo.fileFor("../a"));
    }
};

QTEST_GUILESS_MAIN(TestUserTemplatesRepo)
#include "tst_user_templates_repo.moc"
