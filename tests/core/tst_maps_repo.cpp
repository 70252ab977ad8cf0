// SPDX-License-Identifier: Apache-2.0

#include "services/maps_repo.h"
#include "test_support.h"
#include "util/data_file.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <qcoro/qcorotimer.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Exercises a map repository against real files in a temporary directory. A test lays out files or
// makes maps with the helpers here, starts a repository on the directory, awaits its operations,
// then compares four things: the held list, the files on disk, the change signal and the hooks.
// The signal arrives through the event loop, so tests drain events before counting, and often
// drain once more beforehand to get earlier signals out of the way. Where persistence matters, a
// second repository is started on the same directory and has only the files to go by.
MapPtr mapAt(const QString &id, const char *updatedAt) {
    auto map = std::make_shared<Corvala>();
    map->id = id;
    map->title = id;
    // Both times start equal, so a later difference in updatedAt comes from a save. The
    // dereference requires a text that the date parser accepts.
    map->createdAt = map->updatedAt = *DateTime::parse(QString::fromLatin1(updatedAt));
    return map;
}

QByteArray mapJson(const QString &id, const char *updatedAt) { return mapAt(id, updatedAt)->toJson(); }

// Keeps the order of the list, so comparing the result checks the sorting as well as which maps
// are held.
QStringList ids(const MapList &maps) {
    QStringList out;
    for (const MapPtr &m : maps)
        out.append(m->id);
    return out;
}

// Every file below a directory with a hash of its content.
QMap<QString, QByteArray> snapshotTree(const QString &root) {
    QMap<QString, QByteArray> out;
    // Hidden brings in dot files, and System brings in pipes, devices and dangling links, which
    // would otherwise be missing from the snapshot. Links to directories are listed but not
    // entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // lstat describes a link itself, not its target, so a link to an endless device is
        // recorded by name and not read. Were the call to fail, the zeroed mode would match no
        // known kind and the entry would become "<special>".
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QByteArray entry;
        if (S_ISLNK(st.st_mode))
            entry = "<link to " + QFile::encodeName(info.symLinkTarget()) + ">";
        else if (S_ISDIR(st.st_mode))
            entry = "<dir>";
        else if (!S_ISREG(st.st_mode))
            entry = "<special>"; // reading a pipe would wait for ever
        else
            entry = QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
        // Paths are relative to the root and the map is sorted, so two snapshots are equal exactly
        // when the same names have the same kind and content. Permissions and times play no part.
        out.insert(QDir(root).relativeFilePath(path), entry);
    }
    return out;
}

} // namespace

// Qt Test runs the private slots one after another. A failed QVERIFY or QCOMPARE returns from the
// slot at once, which is why the message handler and the file-size limit are put back before the
// results are checked.
class TestMapsRepo : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString base() const { return m_tmp->path(); }
    // Has to name the folder that the repository makes for itself under base(), since tests put
    // files here before it starts and read them behind its back.
    QString mapsDir() const { return base() + "/maps"; }

private slots:
    // Called by Qt Test before each test function and each data row. Replacing the pointer
    // destroys the previous QTemporaryDir, which deletes its directory, so no files carry over.
    void init() { m_tmp = std::make_unique<QTemporaryDir>(); }

    void firstStartCreatesTheDirectoryAndPublishesOnce() {
        // Several levels of the path are missing, so init has to create the parents too.
        MapsRepo repo(base() + "/not/yet/there");
        QSignalSpy changes(&repo, &MapsRepo::changes);
        await(repo.init());
        QVERIFY(QFileInfo(base() + "/not/yet/there/maps").isDir());
        QCOMPARE(changes.count(), 0); // delivered later, never inside the operation
        drainEvents();
        QCOMPARE(changes.count(), 1);
        QVERIFY(changes.at(0).at(0).value<MapList>().isEmpty());
    }

    void usesThePlatformDataDirectory() {
        // The variable stays set through both construction and init, so the test holds whichever
        // of the two looks the path up.
        qputenv("XDG_DATA_HOME", QFile::encodeName(base() + "/xdg"));
        MapsRepo repo;
        await(repo.init());
        qunsetenv("XDG_DATA_HOME");
        // Only the two ends of the path are checked; the application's own part in between is left
        // open.
        QVERIFY(repo.directory().startsWith(base() + "/xdg/"));
        QVERIFY(repo.directory().endsWith("/maps"));
        QVERIFY(QFileInfo(repo.directory()).isDir());
    }

    void unusableDirectoryFailsInit() {
        // A regular file holds the name the directory needs, so it cannot be created.
        writeFile(base() + "/maps", "a file where the directory should be");
        MapsRepo repo(base());
        const QString error = failureOf(repo.init());
        QVERIFY2(error.contains("maps"), qPrintable(error));
    }

    void badFilesAreSkippedAndLeftAlone() {
        QDir().mkpath(mapsDir());
        writeFile(mapsDir() + "/good.json", mapJson("good", "2025-01-02T00:00:00.000"));
        // The name and the id differ on purpose: the map must load as "inside". Its earlier time
        // puts it after "good".
        writeFile(mapsDir() + "/other-name.json", mapJson("inside", "2025-01-01T00:00:00.000"));
        writeFile(mapsDir() + "/notes.txt", "just notes");
        writeFile(mapsDir() + "/broken.json", "{\"id\":");
        writeFile(mapsDir() + "/array.json", "[1,2,3]");
        writeFile(mapsDir() + "/string.json", "\"a map\"");
        writeFile(mapsDir() + "/empty.json", "");
        // A whole, valid map, left out only because of its upper-case extension: the match on
        // .json is case-sensitive.
        writeFile(mapsDir() + "/NOTES.JSON", mapJson("upper", "2025-01-01T00:00:00.000"));
        writeFile(mapsDir() + "/no-nodes.json",
                  R"({"id":"x","createdAt":"2025-01-01","updatedAt":"2025-01-01","edges":[]})");
        writeFile(mapsDir() + "/wrong-type.json",
                  R"({"id":"x","createdAt":"2025-01-01","updatedAt":"2025-01-01","nodes":{},"edges":[]})");
        // Apart from the bytes ff fe, which are not valid UTF-8, the object has all it needs, so
        // the encoding alone must get it skipped.
        writeFile(mapsDir() + "/bad-utf8.json", "{\"id\":\"a\xff\xfe\",\"createdAt\":\"2025-01-01\","
                                                "\"updatedAt\":\"2025-01-01\",\"nodes\":[],\"edges\":[]}");
        // Only the year 300000 in updatedAt sets this file apart from one that loads.
        writeFile(
            mapsDir() + "/far-future.json",
            R"({"id":"far","createdAt":"2025-01-01","updatedAt":"+300000-01-01T00:00:00.000","nodes":[],"edges":[]})");
        // A directory may bear a map file's name. It must be skipped, and the valid map inside
        // must not load either, so the search does not go into subdirectories.
        QDir().mkpath(mapsDir() + "/old.json");
        writeFile(mapsDir() + "/old.json/inner.json", mapJson("nested", "2025-01-01T00:00:00.000"));
        // Taken before the .part file is written. The comparison at the end therefore holds only
        // if starting up deletes that leftover and changes nothing else.
        const auto before = snapshotTree(mapsDir());
        // What a write cut off by a crash leaves: its own file is whole, and this goes.
        writeFile(mapsDir() + "/.corvala-00000000deadbeef.part", "{\"id\":");

        MapsRepo repo(base());
        QSignalSpy changes(&repo, &MapsRepo::changes);
        await(repo.init());
        drainEvents();

        // The file name is not checked against the id inside.
        QCOMPARE(ids(repo.all()), QStringList({"good", "inside"}));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(snapshotTree(mapsDir()), before);
    }

    // A skipped map is not what the user asked for: each is a warning in
    // corvala.files naming the file and why, and a map that loads says nothing.
    void skippedFilesAreLoggedWithTheirReason() {
        QDir().mkpath(mapsDir());
        writeFile(mapsDir() + "/good.json", mapJson("good", "2025-01-02T00:00:00.000"));
        writeFile(mapsDir() + "/broken.json", "{\"id\":");
        writeFile(mapsDir() + "/array.json", "[1,2,3]");
        writeFile(mapsDir() + "/no-nodes.json",
                  R"({"id":"x","createdAt":"2025-01-01","updatedAt":"2025-01-01","edges":[]})");
        // Nobody writes to this pipe, so a plain open for reading would block. It has to be
        // recognised by its kind before it is opened.
        QVERIFY(::mkfifo(QFile::encodeName(mapsDir() + "/pipe.json").constData(), 0600) == 0);
        QVERIFY(QFile::link(mapsDir() + "/nowhere", mapsDir() + "/dangling.json"));

        struct Logged {
            QtMsgType type;
            QString category;
            QString text;
        };
        // A message handler is a plain function pointer, so the lambda below cannot capture; a
        // static list is reachable without that. Being static it outlives the call, hence the
        // clear.
        static QList<Logged> logged;
        logged.clear();
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                logged.append({type, QString::fromLatin1(context.category), text});
            });
        MapsRepo repo(base());
        await(repo.init());
        // Put back before the checks, so that messages from the checks themselves are not
        // collected.
        qInstallMessageHandler(before);

        QCOMPARE(ids(repo.all()), QStringList({"good"}));
        // Maps each file to a piece of its expected warning. The inner quotes of the no-nodes
        // reason are matched with a backslash before them, as they stand in the logged text.
        const QHash<QString, QString> reasons{
            {"broken.json", "not valid JSON"},
            {"array.json", "not a JSON object"},
            {"no-nodes.json", "\\\"nodes\\\" saknas"},
            {"pipe.json", "not a regular file"},
            {"dangling.json", "a link that leads nowhere"},
        };
        QStringList warned;
        for (const Logged &l : logged) {
            // Every message caught during start-up passes through here, so an unrelated one from
            // another category fails the test too.
            QCOMPARE(l.category, QStringLiteral("corvala.files"));
            QCOMPARE(l.type, QtWarningMsg);
            // Cuts the file name out of a quoted path. From a text such as
            // "/tmp/t/maps/broken.json": why, the part after the last slash is broken.json": why,
            // and the part before its first quote is broken.json. This relies on the reason
            // holding no slash.
            const QString file = l.text.section(u'/', -1).section(u'"', 0, 0);
            QVERIFY2(reasons.contains(file), qPrintable(l.text));
            QVERIFY2(l.text.contains(reasons[file]), qPrintable(l.text));
            warned.append(file);
        }
        warned.sort();
        QStringList expected = reasons.keys();
        expected.sort();
        // Both lists are sorted because the order in which a directory is read is not fixed.
        // Equality means exactly one warning for each bad file and none for good.json.
        QCOMPARE(warned, expected);
    }

    // Named pipes, devices and huge files would stall start-up or take all
    // memory; they are skipped untouched like any unreadable file. A link to
    // a regular map file, and a map file that starts with a byte-order mark,
    // load.
    void oddEntriesAreSkippedAndLeftAlone() {
        QDir().mkpath(mapsDir());
        writeFile(mapsDir() + "/good.json", mapJson("good", "2025-01-02T00:00:00.000"));
        QVERIFY(::mkfifo(QFile::encodeName(mapsDir() + "/pipe.json").constData(), 0600) == 0);
        // Reading /dev/zero never comes to an end, while /dev/null is empty at once. Both are
        // reached through links, so the kind that counts is that of the target.
        QVERIFY(QFile::link("/dev/zero", mapsDir() + "/zero.json"));
        QVERIFY(QFile::link("/dev/null", mapsDir() + "/null.json"));
        QVERIFY(QFile::link(mapsDir() + "/nowhere", mapsDir() + "/dangling.json"));
        // The content lies outside the maps folder under a .txt name. Only the link's own name
        // ends in .json, and that is enough for it to load.
        writeFile(base() + "/elsewhere.txt", mapJson("linked", "2025-01-03T00:00:00.000"));
        QVERIFY(QFile::link(base() + "/elsewhere.txt", mapsDir() + "/linked.json"));
        writeFile(mapsDir() + "/bom.json", "\xEF\xBB\xBF" + mapJson("bom", "2025-01-04T00:00:00.000"));

        // A valid map padded with whitespace past the size limit, and one
        // padded to the limit exactly.
        auto padded = [](const QString &id, qint64 size) {
            QByteArray json = mapJson(id, "2025-01-01T00:00:00.000");
            // Takes off the closing brace, so the JSON must end in one with no newline after it.
            // The brace goes back on after the padding.
            json.chop(1);
            json += ",\"pad\":[]";
            // The spaces fill up to the size less one byte, which the brace takes. With 100 bytes
            // so far and a size of 1000, that is 899 spaces and 1 brace, 1000 in all.
            return json + QByteArray(size - json.size() - 1, ' ') + "}";
        };
        // One byte past the limit is refused and the limit itself is accepted, which pins the
        // comparison down to the byte.
        writeFile(mapsDir() + "/huge.json", padded("huge", kMaxDataFileBytes + 1));
        writeFile(mapsDir() + "/limit.json", padded("limit", kMaxDataFileBytes));
        const auto before = snapshotTree(mapsDir());
        const QByteArray bomBefore = readFile(mapsDir() + "/bom.json");

        MapsRepo repo(base());
        await(repo.init());

        // Newest first: 4, 3, 2 and 1 January.
        QCOMPARE(ids(repo.all()), QStringList({"bom", "linked", "good", "limit"}));
        QCOMPARE(snapshotTree(mapsDir()), before);
        QCOMPARE(readFile(mapsDir() + "/bom.json"), bomBefore);
        QVERIFY(QFileInfo(mapsDir() + "/pipe.json").exists());
    }

    void duplicateIdsInTwoFilesBothLoad() {
        QDir().mkpath(mapsDir());
        writeFile(mapsDir() + "/a.json", mapJson("same", "2025-01-01T00:00:00.000"));
        writeFile(mapsDir() + "/b.json", mapJson("same", "2025-01-02T00:00:00.000"));
        MapsRepo repo(base());
        await(repo.init());
        QCOMPARE(repo.all().size(), 2);
        // Both maps stay in the list, and a lookup by their shared id gives the newer one.
        QCOMPARE(repo.byId("same")->updatedAt, *DateTime::parse(u"2025-01-02T00:00:00.000"));
    }

    void loadSortsNewestFirstAcrossZones() {
        QDir().mkpath(mapsDir());
        writeFile(mapsDir() + "/a.json", mapJson("a", "2025-01-01T10:00:00.000Z"));
        // Later than a by a single microsecond, so a comparison in whole milliseconds would see a
        // tie.
        writeFile(mapsDir() + "/b.json", mapJson("b", "2025-01-01T10:00:00.000001Z"));
        // Has no zone and so is read as local time. It lies 34 hours before a on the clock, more
        // than any zone offset, so the order holds wherever the test runs.
        writeFile(mapsDir() + "/c.json", mapJson("c", "2024-12-31T00:00:00.000"));
        MapsRepo repo(base());
        await(repo.init());
        QCOMPARE(ids(repo.all()), QStringList({"b", "a", "c"}));
    }

    void saveWritesStampsAndPublishes() {
        MapsRepo repo(base());
        await(repo.init());
        // A silent save keeps the given time, which leaves "old" with a known date. Its signal is
        // drained before the spy is made and is not counted.
        await(repo.save(mapAt("old", "2025-01-01T00:00:00.000"), {.silent = true}));
        drainEvents();
        QSignalSpy changes(&repo, &MapsRepo::changes);
        int hookCalls = 0;
        repo.onSaved = [&](MapPtr) -> QCoro::Task<> {
            ++hookCalls;
            co_return;
        };

        // Dated earlier than "old", so it can come first in the list only if the save gives it a
        // new time.
        const MapPtr map = mapAt("new", "2020-01-01T00:00:00.000");
        const DateTime before = DateTime::nowLocal();
        await(repo.save(map));
        QVERIFY(map->updatedAt >= before);
        QVERIFY(!map->updatedAt.isUtc());
        QCOMPARE(ids(repo.all()), QStringList({"new", "old"}));
        QVERIFY(repo.byId("new") == map); // the very instance, shared
        // The map is written out again after the save, so equality shows that the file carries the
        // new time as well.
        QCOMPARE(readFile(mapsDir() + "/new.json"), map->toJson());
        QCOMPARE(hookCalls, 1);
        drainEvents();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(ids(changes.at(0).at(0).value<MapList>()), QStringList({"new", "old"}));
    }

    void saveReplacesTheHeldInstance() {
        MapsRepo repo(base());
        await(repo.init());
        await(repo.save(mapAt("m", "2025-01-01T00:00:00.000")));
        const MapPtr replacement = mapAt("m", "2025-01-01T00:00:00.000");
        replacement->title = "Ersatt";
        await(repo.save(replacement));
        QCOMPARE(repo.all().size(), 1);
        // Compares pointers, not content: the repository must hold the new object rather than copy
        // its values into the old one.
        QVERIFY(repo.byId("m") == replacement);
    }

    void silentSaveKeepsTimeAndSkipsHook() {
        MapsRepo repo(base());
        await(repo.init());
        await(repo.save(mapAt("a", "2025-02-01T00:00:00.000"), {.silent = true}));
        await(repo.save(mapAt("b", "2025-03-01T00:00:00.000"), {.silent = true}));
        bool hooked = false;
        repo.onSaved = [&](MapPtr) -> QCoro::Task<> {
            hooked = true;
            co_return;
        };
        // The oldest map is saved last, so it ends up at the back only if the list is sorted by
        // the time it kept and not by the order of saving.
        const MapPtr older = mapAt("c", "2025-01-01T00:00:00.000");
        await(repo.save(older, {.silent = true}));
        QCOMPARE(older->updatedAt, *DateTime::parse(u"2025-01-01T00:00:00.000"));
        QCOMPARE(ids(repo.all()), QStringList({"b", "a", "c"}));
        QVERIFY(!hooked);
        QVERIFY(readFile(mapsDir() + "/c.json").contains("2025-01-01T00:00:00.000"));
    }

    void listsHandedOutDoNotChange() {
        MapsRepo repo(base());
        await(repo.init());
        await(repo.save(mapAt("a", "2025-01-01T00:00:00.000")));
        // Held across a save and a removal. Both must leave this list as it was handed out, with
        // "a" still in it.
        const MapList before = repo.all();
        await(repo.save(mapAt("b", "2025-01-01T00:00:00.000")));
        await(repo.remove("a"));
        QCOMPARE(ids(before), QStringList({"a"}));
        QCOMPARE(ids(repo.all()), QStringList({"b"}));
    }

    void removeDeletesPublishesAndCallsHook() {
        MapsRepo repo(base());
        await(repo.init());
        await(repo.save(mapAt("a", "2025-01-01T00:00:00.000")));
        QStringList deleted;
        repo.onDeleted = [&](QString id) -> QCoro::Task<> {
            deleted.append(id);
            co_return;
        };
        drainEvents();
        QSignalSpy changes(&repo, &MapsRepo::changes);
        await(repo.remove("a"));
        QVERIFY(!QFile::exists(mapsDir() + "/a.json"));
        QVERIFY(repo.all().isEmpty());

        // An id that is not held still publishes and still tells the hook.
        await(repo.remove("never-seen"));
        await(repo.remove("silent", {.silent = true}));
        drainEvents();
        // Three removals give three signals, the silent one included. Silence holds back only the
        // hook, so "silent" is missing from the deleted ids.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(deleted, QStringList({"a", "never-seen"}));
    }

    // Qt Test pairs this with the function of the same name without _data and runs that once for
    // each row. The column name must match the one given to QFETCH.
    void unsafeIdsNeverReachTheFileSystem_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("two dots") << "..";
        QTest::newRow("climbs out") << "../x";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("absolute") << "/tmp/x";
    }

    void unsafeIdsNeverReachTheFileSystem() {
        QFETCH(QString, id);
        // Stands where "../x" would lead from the maps folder, as a/b.json below does for "a/b". A
        // write or delete that followed such an id would change one of them and show in the
        // snapshot.
        writeFile(base() + "/x.json", "outside");
        QDir().mkpath(mapsDir() + "/a");
        writeFile(mapsDir() + "/a/b.json", "inside a subdirectory");
        MapsRepo repo(base());
        await(repo.init());
        // Taken after init, so folders made at start-up are part of it, and over the whole base,
        // so files outside the maps folder are watched too.
        const auto before = snapshotTree(base());
        bool hooked = false;
        repo.onSaved = [&](MapPtr) -> QCoro::Task<> {
            hooked = true;
            co_return;
        };
        repo.onDeleted = [&](QString) -> QCoro::Task<> {
            hooked = true;
            co_return;
        };
        QSignalSpy changes(&repo, &MapsRepo::changes);
        // The signal from init is still waiting here. Draining delivers it and the clear drops it,
        // so the later count of 0 covers the refused calls alone.
        drainEvents();
        changes.clear();

        QVERIFY_THROWS_EXCEPTION(CorvalaError, repo.fileFor(id));
        // failureOf gives a null string when the task succeeds, so a string that is not null means
        // it failed.
        QVERIFY(!failureOf(repo.save(mapAt(id, "2025-01-01T00:00:00.000"))).isNull());
        QVERIFY(!failureOf(repo.remove(id)).isNull());
        drainEvents();
        QCOMPARE(snapshotTree(base()), before);
        QVERIFY(repo.all().isEmpty());
        QCOMPARE(changes.count(), 0);
        QVERIFY(!hooked);
    }

    void failedWriteReportsAndChangesNothing() {
        MapsRepo repo(base());
        await(repo.init());
        // A directory where the file should go: the write cannot succeed.
        QDir().mkpath(mapsDir() + "/blocked.json");
        bool hooked = false;
        repo.onSaved = [&](MapPtr) -> QCoro::Task<> {
            hooked = true;
            co_return;
        };
        QSignalSpy changes(&repo, &MapsRepo::changes);
        drainEvents();
        changes.clear();

        const QString error = failureOf(repo.save(mapAt("blocked", "2025-01-01T00:00:00.000")));
        QVERIFY2(error.contains("blocked.json"), qPrintable(error));
        drainEvents();
        QVERIFY(repo.all().isEmpty());
        QCOMPARE(changes.count(), 0);
        QVERIFY(!hooked);
    }

    void mapThatCannotBeWrittenLeavesTheFileAlone() {
        MapsRepo repo(base());
        await(repo.init());
        const MapPtr map = mapAt("m", "2025-01-01T00:00:00.000");
        map->nodes.append(MapNode{"n", "", 1, 2, 140, 64});
        await(repo.save(map));
        const QByteArray good = readFile(mapsDir() + "/m.json");

        // JSON has no way to write infinity, so the map cannot be turned into text. The save must
        // fail before it touches the good file from the first save.
        map->nodes[0].x = std::numeric_limits<double>::infinity();
        QVERIFY(!failureOf(repo.save(map)).isNull());
        QCOMPARE(readFile(mapsDir() + "/m.json"), good);
    }

    // What the loader would skip at the next start is not written, nor
    // queued for the server; a map of the limit's size is.
    void mapTooLargeForTheLoaderIsRefused() {
        MapsRepo repo(base());
        await(repo.init());
        const MapPtr map = mapAt("m", "2025-01-01T00:00:00.000");
        await(repo.save(map));
        const QByteArray good = readFile(mapsDir() + "/m.json");
        const DateTime savedAt = map->updatedAt;
        // Counted after the first save, whose own entry is therefore included. A refused save must
        // leave the number as it is.
        const qsizetype queued = repo.outbox().size();

        map->nodes.append(MapNode{"n", "", 0, 0, 140, 64});
        // The node is already in place with an empty text, so its own JSON is counted. Each x then
        // adds one byte, so room characters reach the limit exactly and room + 1 goes one byte
        // over.
        const qsizetype room = kMaxDataFileBytes - map->toJson().size();
        map->nodes[0].text = QString(room + 1, u'x');
        // One byte over 32 MB is reported as 33 MB, so the size in the message is rounded up.
        const QString error = failureOf(repo.save(map));
        QVERIFY2(error.startsWith(QStringLiteral("Kartan kan inte sparas: den skulle bli 33 MB, och högst 32 MB")),
                 qPrintable(error));
        QCOMPARE(readFile(mapsDir() + "/m.json"), good);
        QCOMPARE(map->updatedAt, savedAt);
        QCOMPARE(repo.outbox().size(), queued);

        map->nodes[0].text.chop(1);
        // Silent, so that updatedAt stays the same and with it the length that room was worked out
        // from.
        await(repo.save(map, {.silent = true}));
        MapsRepo again(base());
        await(again.init());
        QVERIFY(again.byId("m"));
        QCOMPARE(again.byId("m")->nodes[0].text.size(), room);
    }

    void fullDiskKeepsTheOldFile() {
        MapsRepo repo(base());
        await(repo.init());
        const MapPtr map = mapAt("m", "2025-01-01T00:00:00.000");
        await(repo.save(map));
        const QByteArray good = readFile(mapsDir() + "/m.json");

        // Too little room for the new content: the file-size limit makes the
        // write fail part-way, as a full disk would.
        for (int i = 0; i < 200; ++i)
            map->nodes.append(MapNode{QString::number(i), QString(200, 'x'), 0, 0, 140, 64});
        // The texts alone come to 200 times 200, or 40,000 bytes, far beyond the 4096 allowed
        // below.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process. With the signal ignored, the write fails with an
        // error that the repository can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        const QString error = failureOf(repo.save(map));
        // The limit holds for the whole process, the test's own output included, so it goes back
        // up before anything is checked.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(error, QStringLiteral("Kunde inte spara m.json: filen blev för stor för platsen"));
        QCOMPARE(readFile(mapsDir() + "/m.json"), good);
        // Nothing half-written is left beside it.
        QCOMPARE(QDir(mapsDir()).entryList(QDir::Files | QDir::Hidden), QStringList({"m.json"}));
    }

    void savesInFlightEndWithTheLastOneAsked() {
        MapsRepo repo(base());
        await(repo.init());
        QList<MapPtr> versions;
        // Tasks can be moved but not copied, which std::vector allows.
        std::vector<QCoro::Task<>> tasks;
        for (int i = 0; i < 20; ++i) {
            const MapPtr v = mapAt("m", "2025-01-01T00:00:00.000");
            v->title = QString::number(i);
            // Runs from 1000 nodes for the first version down to 50 for the last. If the writes
            // raced, the small last one could finish early and be overwritten by an older one.
            for (int n = 0; n < 50 * (20 - i); ++n) // earlier writes are the larger ones
                v->nodes.append(MapNode{QString::number(n), "text", 0, 0, 140, 64});
            versions.append(v);
            // A task starts running when it is called, so all 20 saves are under way before the
            // first is awaited.
            tasks.push_back(repo.save(v));
        }
        for (auto &t : tasks)
            await(std::move(t));
        QCOMPARE(Corvala::fromJson(readFile(mapsDir() + "/m.json"))->title, QStringLiteral("19"));
        QVERIFY(repo.byId("m") == versions.last());
    }

    void removeAfterSaveInFlightStaysRemoved() {
        MapsRepo repo(base());
        await(repo.init());
        auto save = repo.save(mapAt("m", "2025-01-01T00:00:00.000"));
        // Started while the save is still in flight. The removal was asked for last and must win
        // both on disk and in memory.
        auto remove = repo.remove("m");
        await(std::move(save));
        await(std::move(remove));
        QVERIFY(!QFile::exists(mapsDir() + "/m.json"));
        QVERIFY(repo.all().isEmpty());

        MapsRepo again(base());
        await(again.init());
        QVERIFY(again.all().isEmpty());
    }

    void hookIsStartedNotAwaitedAndRunsOn() {
        MapsRepo repo(base());
        await(repo.init());
        bool started = false, finished = false;
        repo.onSaved = [&](MapPtr map) -> QCoro::Task<> {
            started = true;
            QTimer timer;
            timer.setSingleShot(true);
            // The hook takes 50 ms, so a save that waited for it would return with finished
            // already true.
            timer.start(50);
            co_await timer;
            finished = map->id == "m";
        };
        repo.onDeleted = [&](QString) -> QCoro::Task<> {
            // The co_return after this is never reached, but it makes the lambda a coroutine. The
            // exception is then kept in the task instead of being thrown at the point of the call.
            throw CorvalaError("backend down"); // never reaches the caller
            co_return;
        };
        await(repo.save(mapAt("m", "2025-01-01T00:00:00.000")));
        QVERIFY(started);
        QVERIFY(!finished);
        // Keeps the event loop running until the condition holds or a timeout passes, which lets
        // the timer fire and the hook go on.
        QTRY_VERIFY(finished);
        QVERIFY(failureOf(repo.remove("m")).isNull());
    }

    // Other local users can read nothing: folders 0700 and files 0600 when
    // made or written, and older ones tightened at start when they are the
    // user's own. A link is left as it is, and so is what it points to.
    void filesAndFoldersArePrivate() {
        // With this mask the test's own files come out as 0644, whatever mask it was started with,
        // so there is something to tighten.
        const mode_t oldMask = ::umask(022);
        QDir().mkpath(mapsDir());
        // Qt keeps owner, user, group and other in one hex digit each, so 0x7755 is mode 0755.
        // QTemporaryDir makes its directory private, and this opens it up first.
        QFile::setPermissions(base(), QFileDevice::Permissions(0x7755));
        writeFile(mapsDir() + "/old.json", mapJson("old", "2025-01-01T00:00:00.000"));
        QTemporaryDir outside;
        writeFile(outside.filePath("shared.json"), mapJson("shared", "2025-01-01T00:00:00.000"));
        ::chmod(QFile::encodeName(outside.filePath("shared.json")).constData(), 0644);
        QFile::link(outside.filePath("shared.json"), mapsDir() + "/shared.json");
        auto mode = [](const QString &path) {
            struct stat st {};
            ::lstat(QFile::encodeName(path).constData(), &st);
            // Drops the bits for the file type and keeps the permissions with setuid, setgid and
            // sticky, so an unexpected special bit would show too.
            return st.st_mode & 07777;
        };
        QCOMPARE(mode(mapsDir() + "/old.json"), mode_t(0644));

        {
            MapsRepo repo(base());
            await(repo.init());
            QCOMPARE(repo.all().size(), 2);
            await(repo.save(mapAt("new", "2025-01-01T00:00:00.000")));
            // Waits for the file work, and the short run of the event loop after it lets what
            // follows that work finish before the repository is destroyed.
            repo.waitForFiles();
            QTest::qWait(50);
        }
        ::umask(oldMask);
        QCOMPARE(mode(base()), mode_t(0700));
        QCOMPARE(mode(mapsDir()), mode_t(0700));
        QCOMPARE(mode(mapsDir() + "/old.json"), mode_t(0600));
        QCOMPARE(mode(mapsDir() + "/new.json"), mode_t(0600));
        QCOMPARE(mode(base() + "/outbox"), mode_t(0700));
        QCOMPARE(mode(base() + "/outbox/maps"), mode_t(0700));
        QCOMPARE(mode(base() + "/outbox/maps/new"), mode_t(0600));
        QCOMPARE(mode(outside.filePath("shared.json")), mode_t(0644));
    }

    // What was changed here is kept until the server takes it, across
    // restarts; the answer to an older upload does not clear a newer change.
    void outboxKeepsChangesAcrossRestarts() {
        {
            MapsRepo repo(base());
            await(repo.init());
            const MapPtr synced = mapAt("synced", "2025-01-01T00:00:00.000Z");
            // A silent save is not queued, which is why the outbox is still empty after the base
            // copy is stored.
            await(repo.save(synced, {.silent = true}));
            await(repo.syncBase().store("synced", "user", 7, {{"id", "synced"}, {"rev", 7}}));
            QCOMPARE(repo.outbox().size(), 0);
            await(repo.save(synced));
            await(repo.save(mapAt("fresh", "2025-01-01T00:00:00.000")));
            await(repo.save(mapAt("gone", "2025-01-01T00:00:00.000"), {.silent = true}));
            await(repo.remove("gone"));
            // A change carries the revision it was made on: 7 from the stored base copy for
            // "synced", and none for "fresh", which has no such copy.
            QCOMPARE(repo.outbox().entry("synced")->baseRev, std::optional<qint64>(7));
            QCOMPARE(repo.outbox().entry("fresh")->baseRev, std::nullopt);
            QCOMPARE(repo.outbox().entry("gone")->op, Outbox::Op::Remove);

            // Two changes; the first one's upload is answered after the second.
            const quint64 first = repo.outbox().entry("synced")->change;
            await(repo.save(synced));
            // The number belongs to the first change while the second is now waiting, so the entry
            // stays. Its base revision still moves from 7 to 8.
            repo.outbox().accepted("synced", first, 8);
            QVERIFY(repo.outbox().contains("synced"));
            // Here the number is that of the waiting change itself, so the entry is cleared.
            repo.outbox().accepted("fresh", repo.outbox().entry("fresh")->change, 1);
            QVERIFY(!repo.outbox().contains("fresh"));
            // The outbox's own writes end on the worker and resume from the event loop.
            repo.waitForFiles();
            QTest::qWait(50);
        }
        MapsRepo again(base());
        await(again.init());
        const QStringList waiting = again.outbox().ids();
        // Compared as sets, so the order of the waiting ids does not matter.
        QCOMPARE(QSet<QString>(waiting.cbegin(), waiting.cend()), (QSet<QString>{"synced", "gone"}));
        QCOMPARE(again.outbox().entry("gone")->op, Outbox::Op::Remove);
        // Now made on the copy the first upload left on the server.
        QCOMPARE(again.outbox().entry("synced")->baseRev, std::optional<qint64>(8));
        // The base copy is the user's and outlives the restart.
        QCOMPARE(again.syncBase().rev("synced", "user"), std::optional<qint64>(7));
        QCOMPARE(again.syncBase().rev("synced", "someone else"), std::nullopt);
        QCOMPARE(again.syncBase().copy("synced", "user")->row.value("id").toString(), QString("synced"));
        // Nothing of the outbox is taken for a map.
        QCOMPARE(again.all().size(), 2);
        QTest::qWait(50);
    }

    void useBeforeInitIsAnError() {
        MapsRepo repo(base());
        // Without init the save has to fail, and it must not write the file on its way there.
        QVERIFY(!failureOf(repo.save(mapAt("m", "2025-01-01T00:00:00.000"))).isNull());
        QVERIFY(!QFile::exists(mapsDir() + "/m.json"));
    }
};

// Sets up an application object with an event loop but no display, which the late signals, timers
// and coroutines here depend on.
QTEST_GUILESS_MAIN(TestMapsRepo)
#include "tst_maps_repo.moc"
