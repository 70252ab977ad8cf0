// SPDX-License-Identifier: Apache-2.0

#include "state_fixture.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <new>
#include <stdexcept>

namespace {

// Checks how AppState derives its lists, tags and trash from the map and template repositories,
// and when it announces a change. A test fills a StateFixture through add, drives the state or a
// repository through await, and compares maps by title in list order. Lists put the latest saved
// map first, so the order of adds and saves is part of what is expected. Changes in the
// repositories are announced through the event loop, hence the drainEvents calls before signals
// are counted or a dropped filter is checked; the state's own setters announce within the call.
QStringList titles(const MapList &maps) {
    QStringList out;
    for (const MapPtr &m : maps)
        out.append(m->title);
    return out;
}

using Fixture = StateFixture;

} // namespace

// Every slot builds its own fixture, so no test depends on maps, filter or theme left by another.
class TestAppState : public QObject {
    Q_OBJECT

private slots:
    void startsDarkInTheNormalViewWithoutFilter() {
        Fixture f;
        QCOMPARE(f.state->theme(), ThemeChoice::Dark);
        QVERIFY(!f.state->showingTrash());
        QVERIFY(!f.state->filterTag());
        QVERIFY(!f.state->auth().isLoggedIn());
        QCOMPARE(f.state->sync().status(), SyncStatus::Offline);
    }

    void listsDeriveFromTheRepository() {
        Fixture f;
        f.add("a");
        f.add("b", {}, true);
        f.add("c");
        f.add("d", {}, true);
        // The expected order is the reverse of the adds. The active and trashed lists split this
        // one without reordering it: d, c, b, a gives c, a and d, b.
        QCOMPARE(titles(f.state->allMaps()), QStringList({"d", "c", "b", "a"}));
        QCOMPARE(titles(f.state->activeMaps()), QStringList({"c", "a"}));
        QCOMPARE(titles(f.state->trashedMaps()), QStringList({"d", "b"}));
        QCOMPARE(f.state->trashCount(), 2);
        QCOMPARE(titles(f.state->maps()), QStringList({"c", "a"}));
    }

    void allTagsAreDistinctInCodeOrderWithoutTrash() {
        Fixture f;
        f.add("one", {"b", "A"});
        f.add("two", {"a", "b"});
        f.add("three", {"Öl", "z", "Äng", "Ål"});
        f.add("gone", {"trash-only", "A"}, true);
        // Plain code order puts "A" (U+0041) before "a" (U+0061), and "Äng" (U+00C4) before "Ål"
        // (U+00C5), where Swedish sorting would have Å first. "b" stands on two maps but is listed
        // once, and "trash-only" is left out because its only map is trashed.
        QCOMPARE(f.state->allTags(), QStringList({"A", "a", "b", "z", "Äng", "Ål", "Öl"}));
    }

    void tagFilterAndViews() {
        Fixture f;
        f.add("x", {"t"});
        f.add("y", {"T"});
        f.add("z", {"t", "u"});
        f.add("old", {"t"}, true);

        f.state->setFilterTag(QStringLiteral("t"));
        QCOMPARE(titles(f.state->maps()), QStringList({"z", "x"})); // case-sensitive

        f.state->showTrash();
        // Entering the trash clears the filter, and going back does not restore it: the active
        // view below shows all three maps, including "y", which "t" had hidden.
        QVERIFY(!f.state->filterTag());
        QCOMPARE(titles(f.state->maps()), QStringList({"old"}));

        f.state->showActive();
        QCOMPARE(titles(f.state->maps()), QStringList({"z", "y", "x"}));

        // Leaving the normal view's filter alone when not passing the trash.
        f.state->setFilterTag(QStringLiteral("u"));
        f.state->showActive();
        QCOMPARE(f.state->filterTag(), std::optional<QString>("u"));
        QCOMPARE(titles(f.state->maps()), QStringList({"z"}));

        // A tag nobody carries any more leaves the view empty until changed.
        f.state->setFilterTag(QStringLiteral("nobody"));
        QVERIFY(f.state->maps().isEmpty());
        f.state->setFilterTag(std::nullopt);
        QCOMPARE(f.state->maps().size(), 3);
    }

    // Trashing or deleting the last map with the filtered tag drops the
    // filter: no chip would be left to clear it, and the gallery would claim
    // there are no maps.
    void filterOnAVanishedTagIsDropped() {
        Fixture f;
        const MapPtr red = f.add("red", {"röd"});
        const MapPtr both = f.add("both", {"röd", "blå"});
        const MapPtr plain = f.add("plain");
        QSignalSpy tagsChanged(f.state, &AppState::tagsChanged);

        f.state->setFilterTag(QStringLiteral("röd"));
        await(f.state->sendToTrash(both->id));
        drainEvents();
        QCOMPARE(f.state->filterTag(), std::optional<QString>("röd")); // "red" still carries it
        QCOMPARE(titles(f.state->maps()), QStringList({"red"}));
        QCOMPARE(f.state->allTags(), QStringList({"röd"}));
        // Trashing "both" takes "blå" out of the list while "röd" stays, which is one change of
        // the list and so one signal.
        QCOMPARE(tagsChanged.count(), 1);

        await(f.state->sendToTrash(red->id));
        drainEvents();
        QVERIFY(!f.state->filterTag());
        QCOMPARE(titles(f.state->maps()), QStringList({"plain"}));
        QVERIFY(f.state->allTags().isEmpty());
        QCOMPARE(tagsChanged.count(), 2);

        // A save that changes no tag announces no new tag list.
        await(f.state->save(plain));
        drainEvents();
        QCOMPARE(tagsChanged.count(), 2);

        // The same for a filter whose map is deleted for good.
        await(f.state->restoreFromTrash(red->id));
        // The restore comes first so that an active map carries the tag again; the filter then has
        // something to lose when the map is deleted.
        f.state->setFilterTag(QStringLiteral("röd"));
        await(f.state->deleteMap(red->id));
        drainEvents();
        QVERIFY(!f.state->filterTag());
    }

    // The tag list is current as soon as a save has completed, before its
    // notification arrives.
    void allTagsFollowTheRepositoryAtOnce() {
        Fixture f;
        const MapPtr map = f.add("m", {"a"});
        QCOMPARE(f.state->allTags(), QStringList({"a"}));
        map->tags = {"b"};
        await(f.state->save(map));
        QCOMPARE(f.state->allTags(), QStringList({"b"}));
    }

    void settersNotifyAtOnce() {
        Fixture f;
        QSignalSpy changed(f.state, &AppState::changed);
        f.state->setFilterTag(QStringLiteral("a"));
        f.state->setTheme(ThemeChoice::Light);
        f.state->showTrash();
        f.state->showActive();
        f.state->setFilterTagValue(QVariant());
        // Counted without turning the event loop, so the signal must be emitted inside each call.
        // The last call counts too, although showTrash had already cleared the filter: a setter
        // notifies even when the value stays the same.
        QCOMPARE(changed.count(), 5);
        QCOMPARE(f.state->theme(), ThemeChoice::Light);
        QVERIFY(!f.state->filterTag());
    }

    void everyPublishedSnapshotNotifiesOnce() {
        Fixture f;
        const MapPtr map = Corvala::empty("m");
        QSignalSpy changed(f.state, &AppState::changed);
        await(f.state->save(map));
        // Saved through the repository with the silent option, past AppState, and still counted:
        // the five are two map saves, a template save, a template deletion and a map deletion.
        await(f.maps->save(map, {.silent = true}));
        await(f.templates->save(std::make_shared<UserTemplate>("t", "T", "", Corvala::empty("s"))));
        await(f.state->deleteTemplate("t"));
        await(f.state->deleteMap(map->id));
        drainEvents();
        QCOMPARE(changed.count(), 5);
    }

    void trashAndRestoreSaveWithANewTime() {
        Fixture f;
        const MapPtr a = f.add("a");
        const MapPtr b = f.add("b");
        const DateTime before = a->updatedAt;

        await(f.state->sendToTrash(a->id));
        QVERIFY(a->trashed);
        // The new time is what moves a map to the front of its list. The old one was copied
        // beforehand because sendToTrash changes the very object that the test holds.
        QVERIFY(a->updatedAt > before);
        QCOMPARE(titles(f.state->trashedMaps()), QStringList({"a"}));
        QVERIFY(readFile(f.maps->fileFor(a->id)).contains("\"trashed\":true"));

        await(f.state->sendToTrash(b->id));
        QCOMPARE(titles(f.state->trashedMaps()), QStringList({"b", "a"})); // just trashed stands first

        await(f.state->restoreFromTrash(a->id));
        QVERIFY(!a->trashed);
        QCOMPARE(titles(f.state->activeMaps()), QStringList({"a"}));
    }

    void unknownIdsChangeAndNotifyNothing() {
        Fixture f;
        f.add("a");
        // Delivers what the add left queued, so that the spy created next starts from a quiet
        // state and zero really means no notification.
        drainEvents();
        QSignalSpy changed(f.state, &AppState::changed);
        await(f.state->sendToTrash("nope"));
        await(f.state->restoreFromTrash("nope"));
        drainEvents();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.state->trashCount(), 0);
    }

    void emptyTrashDeletesWhatWasThere() {
        Fixture f;
        f.add("keep");
        const MapPtr t1 = f.add("t1", {}, true);
        const MapPtr t2 = f.add("t2", {}, true);
        const MapPtr t3 = f.add("t3", {}, true);
        const MapPtr late = f.add("late");

        QStringList deleted;
        // Records the ids in the order the repository reports them. The list is captured by
        // reference and must outlive the emptying.
        f.maps->onDeleted = [&](QString id) -> QCoro::Task<> {
            deleted.append(id);
            co_return;
        };
        // A QCoro task starts running when it is called, so the emptying has settled which maps it
        // takes before "late" is trashed below. It is kept in a variable and awaited afterwards,
        // which lets the two operations overlap.
        auto emptying = f.state->emptyTrash();
        // Trashed while the emptying runs: not part of it.
        await(f.state->sendToTrash(late->id));
        await(std::move(emptying));

        // Deletion follows the list order, latest first, and the hook runs once for each map.
        QCOMPARE(deleted, QStringList({t3->id, t2->id, t1->id}));
        QCOMPARE(titles(f.state->trashedMaps()), QStringList({"late"}));
        QCOMPARE(titles(f.state->activeMaps()), QStringList({"keep"}));
        QVERIFY(!QFile::exists(f.maps->fileFor(t1->id)));
    }

    void templatesAreListedByName() {
        Fixture f;
        await(f.state->saveTemplate(
            std::make_shared<UserTemplate>(AppState::generateId(), "beta", "", Corvala::empty("x"))));
        await(f.state->saveTemplate(
            std::make_shared<UserTemplate>(AppState::generateId(), "Alfa", "", Corvala::empty("y"))));
        const TemplateList list = f.state->userTemplates();
        QCOMPARE(list.size(), 2);
        // "beta" was saved first, so this order comes from the name and not from the time of
        // saving.
        QCOMPARE(list[0]->name, QStringLiteral("Alfa"));
        await(f.state->deleteTemplate(list[0]->id));
        QCOMPARE(f.state->userTemplates().size(), 1);
    }

    void noStateSurvivesARestart() {
        QTemporaryDir tmp;
        {
            Fixture f;
            f.state->setTheme(ThemeChoice::Light);
            f.state->showTrash();
        }
        // The first fixture is destroyed at the end of the block above, so this state is built
        // from nothing and must show the defaults again.
        Fixture again;
        QCOMPARE(again.state->theme(), ThemeChoice::Dark);
        QVERIFY(!again.state->showingTrash());
    }
};

// Runs the slots under a QCoreApplication without a GUI, which supplies the event loop that await
// and drainEvents need.
QTEST_GUILESS_MAIN(TestAppState)
#include "tst_app_state.moc"
