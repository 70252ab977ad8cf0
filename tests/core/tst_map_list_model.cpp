// SPDX-License-Identifier: Apache-2.0

#include "app_services.h"
#include "home/map_list_model.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Checks a MapListModel against the AppState it is attached to: changes go in through the state,
// and the model's rows must then agree with m_state->maps() or with a given list of titles. QTest
// runs init() and cleanup() around each test and each data row, so services start afresh and a
// model local to a test is gone before they shut down. A test awaits each state call and then
// drains the events before it reads the model. The search tests build on one shared fixture of
// four maps.
class TestMapListModel : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Owns the state; m_state below is borrowed from it and is set only between init() and
    // cleanup().
    AppServices m_services;
    AppState *m_state = nullptr;

    QStringList shownIds(const MapListModel &model) {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(model.data(model.index(i), MapListModel::IdRole).toString());
        return out;
    }

    // The expected order for any view: maps() changes with the tag filter and the trash, so one
    // comparison with shownIds() serves them all.
    QStringList stateIds() {
        QStringList out;
        for (const MapPtr &m : m_state->maps())
            out.append(m->id);
        return out;
    }

    // Four maps, the newest first: one in the trash, two sharing a tag.
    void addSearchFixture() {
        // Saves one at a time and waits for each, since a save puts its map on top: the last one
        // added below, "Resplan 2026", becomes the first row.
        const auto add = [&](const QString &title, const QStringList &tags, const QStringList &texts, bool trashed) {
            MapPtr m = Corvala::empty(title);
            m->tags = tags;
            for (const QString &t : texts)
                m->nodes.append(MapNode{m->newNodeId(), t, 0, 0, 140, 64});
            // Set before the first save, so the map arrives already trashed and never passes
            // through the active view.
            m->trashed = trashed;
            await(m_state->save(m));
        };
        add("Köket", {"hem"}, {"Kakel", "Bänkskiva"}, true);
        add("Trädgård", {"hem"}, {"Så frön", "Klipp gräset"}, false);
        add("Bokcirkel", {"läsning"}, {"Välj bok"}, false);
        add("Resplan 2026", {"resa"}, {"Boka tåg", "Packa"}, false);
        drainEvents();
    }

    QStringList shownTitles(const MapListModel &model) {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i)
            out.append(model.data(model.index(i), MapListModel::TitleRole).toString());
        return out;
    }

private slots:
    void init() {
        // No backend configured: nobody is ever signed in.
        const QString dir = m_tmp.path() + "/" + QString::number(QRandomGenerator::global()->generate());
        // The random directory name keeps maps saved by an earlier test or data row out of this
        // one, although all share one temporary directory.
        await(AppServices::start(m_services, {.dataDir = dir, .backendUrl = {}, .backendKey = {}}));
        m_state = m_services.state.get();
    }

    void cleanup() {
        // Cleared before the shutdown so that no borrowed pointer outlives the services it came
        // from.
        m_state = nullptr;
        m_services.shutdown();
    }

    void followsTheStateThroughEveryKindOfChange() {
        MapListModel model;
        // Attached before setState(), so the first fill is checked too. In QtTest mode a broken
        // model rule, such as wrong row signals, fails the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setState(m_state);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        QList<MapPtr> maps;
        for (int i = 0; i < 12; ++i) {
            MapPtr m = Corvala::empty(QStringLiteral("m%1").arg(i));
            // Gives six maps each tag, so the tag filter further down has rows both to keep and to
            // hide.
            m->tags = {i % 2 ? QStringLiteral("udda") : QStringLiteral("jämn")};
            maps.append(m);
            await(m_state->save(m));
        }
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());

        // A save moves one map to the top: a move, not a reset.
        resets.clear();
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        // m3 was saved fourth of twelve, so it lies at row 8 under m4 to m11 and has a real way to
        // go to row 0.
        await(m_state->save(maps[3]));
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());
        QCOMPARE(resets.count(), 0);
        QVERIFY(moves.count() >= 1);

        // Trashing and deleting remove rows; a random mix stays in step.
        QRandomGenerator rng(7);
        for (int round = 0; round < 40; ++round) {
            // Trashed maps stay in the list, so a map may be trashed twice, restored while active
            // or saved while in the trash. The bound is read anew because case 3 makes the list
            // grow.
            const MapPtr m = maps[rng.bounded(int(maps.size()))];
            switch (rng.bounded(4)) {
            case 0: await(m_state->save(m)); break;
            case 1: await(m_state->sendToTrash(m->id)); break;
            case 2: await(m_state->restoreFromTrash(m->id)); break;
            case 3: {
                MapPtr fresh = Corvala::empty(QStringLiteral("ny"));
                maps.append(fresh);
                await(m_state->save(fresh));
                break;
            }
            }
            drainEvents();
            // Compared in each round, so a failure points to the operation that broke the order
            // and not just to the end result.
            QCOMPARE(shownIds(model), stateIds());
        }

        // Narrowing to a tag and switching to the trash change most rows.
        m_state->setFilterTag(QStringLiteral("udda"));
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());
        m_state->showTrash();
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());
        QCOMPARE(model.count(), m_state->trashCount());
    }

    void searchNarrowsTheView_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("trash");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("titles");

        QTest::newRow("no search") << "" << false << "" << QStringList{"Resplan 2026", "Bokcirkel", "Trädgård"};
        // Whitespace alone counts as no search and hides nothing.
        QTest::newRow("only whitespace") << "  " << false << "" << QStringList{"Resplan 2026", "Bokcirkel", "Trädgård"};
        QTest::newRow("title") << "RESPLAN" << false << "" << QStringList{"Resplan 2026"};
        QTest::newRow("node text") << "packa" << false << "" << QStringList{"Resplan 2026"};
        QTest::newRow("tag") << "Läsning" << false << "" << QStringList{"Bokcirkel"};
        // "bok" hits the title "Bokcirkel" and the node "Boka tåg" in "Resplan 2026"; the rows
        // keep the state's order and are not ranked by where the hit was.
        QTest::newRow("title of one, node of another")
            << "bok" << false << "" << QStringList{"Resplan 2026", "Bokcirkel"};
        // Case is ignored but å is a letter of its own: "tag" must not find "Boka tåg", while
        // "TÅG" in the next row does.
        QTest::newRow("a is not å") << "tag" << false << "" << QStringList{};
        QTest::newRow("å") << "TÅG" << false << "" << QStringList{"Resplan 2026"};
        // "Boka tåg" and "Packa" are neighbouring nodes; if their texts were joined by a plain
        // space this search would hit.
        QTest::newRow("not across two nodes") << "tåg packa" << false << "" << QStringList{};
        QTest::newRow("not from title into tag") << "2026 resa" << false << "" << QStringList{};
        QTest::newRow("nothing") << "xyz" << false << "" << QStringList{};
        QTest::newRow("trashed map not in the active view") << "kakel" << false << "" << QStringList{};
        QTest::newRow("trash, node text") << "bänk" << true << "" << QStringList{"Köket"};
        QTest::newRow("trash, active map not there") << "packa" << true << "" << QStringList{};
        QTest::newRow("tag filter and search") << "frö" << false << "hem" << QStringList{"Trädgård"};
        // "bok" alone gives two maps, but "Bokcirkel" lacks the tag "resa": filter and search must
        // both let a map through.
        QTest::newRow("tag filter hides a hit") << "bok" << false << "resa" << QStringList{"Resplan 2026"};
        QTest::newRow("tag filter, no hit under it") << "läsning" << false << "hem" << QStringList{};
    }

    void searchNarrowsTheView() {
        QFETCH(QString, search);
        QFETCH(bool, trash);
        QFETCH(QString, tag);
        QFETCH(QStringList, titles);
        addSearchFixture();
        if (trash)
            m_state->showTrash();
        if (!tag.isEmpty())
            m_state->setFilterTag(tag);
        MapListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The trash view and tag are chosen before this, so the model has to take up a view that
        // is already narrowed.
        model.setState(m_state);
        model.setSearchText(search);
        drainEvents();
        QCOMPARE(shownTitles(model), titles);
        QCOMPARE(model.count(), titles.size());
        // Cleared, the view is the state's again.
        model.setSearchText(QString());
        drainEvents();
        QCOMPARE(shownIds(model), stateIds());
    }

    // What is searched is kept per map; a saved change is searched at once,
    // with the search standing.
    void searchFollowsSavedChanges() {
        addSearchFixture();
        MapListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setState(m_state);
        model.setSearchText("cirkel");
        drainEvents();
        QCOMPARE(shownTitles(model), QStringList{"Bokcirkel"});

        MapPtr book;
        for (const MapPtr &m : m_state->activeMaps())
            if (m->title == u"Bokcirkel")
                book = m;
        // Moves the word from the title to a node. The row must stay and show the new title, which
        // fails if the search still uses the old text.
        book->title = "Läsekrets";
        book->nodes[0].text = "Välj en cirkel";
        await(m_state->save(book));
        drainEvents();
        QCOMPARE(shownTitles(model), QStringList{"Läsekrets"});
        // Now neither title, tags nor nodes hold "cirkel", so the save must take the row away.
        book->nodes.clear();
        await(m_state->save(book));
        drainEvents();
        QCOMPARE(shownTitles(model), QStringList{});

        // A new map that holds it appears; a deleted one goes.
        MapPtr fresh = Corvala::empty("Sycirkel");
        await(m_state->save(fresh));
        drainEvents();
        QCOMPARE(shownTitles(model), QStringList{"Sycirkel"});
        await(m_state->deleteMap(fresh->id));
        drainEvents();
        QCOMPARE(shownTitles(model), QStringList{});
    }

    void rolesDescribeTheMap() {
        MapListModel model;
        model.setState(m_state);
        MapPtr m = Corvala::empty(QStringLiteral("Resa"));
        m->nodes = {MapNode{"a", "", 0, 0, 140, 64}, MapNode{"b", "", 1, 1, 140, 64}};
        // The second link points to a node that does not exist.
        m->edges = {MapEdge{"a", "b"}, MapEdge{"a", "gone"}};
        m->tags = {"x", "y"};
        await(m_state->save(m));
        drainEvents();
        const QModelIndex i = model.index(0);
        QCOMPARE(i.data(MapListModel::TitleRole).toString(), QStringLiteral("Resa"));
        QCOMPARE(i.data(MapListModel::NodeCountRole).toInt(), 2);
        QCOMPARE(i.data(MapListModel::EdgeCountRole).toInt(), 2); // a dangling link still counts
        QCOMPARE(i.data(MapListModel::TagsRole).toStringList(), QStringList({"x", "y"}));
        QVERIFY(i.data(MapListModel::DateTextRole).toString().startsWith("idag "));
        // The role hands out a map that compares equal to the saved pointer, not just one with the
        // same contents.
        QVERIFY(i.data(MapListModel::MapRole).value<MapRef>().map == m);
    }
};

QTEST_GUILESS_MAIN(TestMapListModel)
#include "tst_map_list_model.moc"
