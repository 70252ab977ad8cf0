// SPDX-License-Identifier: Apache-2.0

#include "home/home_controller.h"
#include "services/map_templates.h"
#include "state_fixture.h"
#include "test_support.h"
#include "util/language.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using Placeholder = HomeController::Placeholder;

namespace {

// A home controller over a real state on a temporary data directory.
struct Fixture : StateFixture {
    // The base class with its state member is built before home and destroyed after it, so the
    // controller does not outlast the fixture's state.
    HomeController home;

    // The controller is made without a state and gets it here, before a test can use it.
    Fixture() { home.setState(state); }

    // Makes a user template whose snapshot has the given number of nodes in a row: 140 wide and
    // 160 apart, so 20 lie between two neighbours. The save is awaited, so the state has the
    // template on return, but the controller's list shows it first after refreshTemplates.
    TemplatePtr addTemplate(const QString &name, const QString &description, int nodes) {
        MapPtr snapshot = Corvala::empty(name);
        for (int i = 0; i < nodes; ++i)
            snapshot->nodes.append(MapNode{snapshot->newNodeId(), QString(), i * 160.0, 0, 140, 64});
        auto tpl = std::make_shared<UserTemplate>(AppState::generateId(), name, description, snapshot);
        await(state->saveTemplate(tpl));
        return tpl;
    }

    // Takes in trashed maps too, which lets trashOperations tell a map that was moved to the trash
    // from one that is gone.
    QStringList ids() const {
        QStringList out;
        for (const MapPtr &m : state->allMaps())
            out.append(m->id);
        return out;
    }
};

// Gives one text per row in the model's order, so a single list comparison checks content, order
// and row count together. A role without a value gives an empty text.
QStringList roleTexts(const TemplateListModel &model, int role) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), role).toString());
    return out;
}

} // namespace

// Drives the controller through its public calls and reads the result from the controller, its
// models or the state behind it. Tests that need a state make a fixture of their own, so no map or
// template passes from one row to the next; the column, trash text and date tests call static
// functions and need none.
class TestHomeController : public QObject {
    Q_OBJECT

private slots:
    // The texts as the program shows them in Swedish: a count's singular
    // comes from the Swedish translation.
    void initTestCase() {
        // Qt Test runs initTestCase once before the other tests, so the language is in place when
        // the first text is compared.
        Language::install(*QCoreApplication::instance(), QLocale(QLocale::Swedish, QLocale::Sweden));
    }

    // Where each grid gains a column: the gallery's by its cells' width,
    // the picker's by the width inside the sheet's margins.
    void columns_data() {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        // A limit belongs to the smaller count: 560 still gives 1 column and 561 gives 2. Both
        // sides of a limit are listed, so moving it by one unit fails a row. The limits lie 320
        // apart (560, 880, 1200), and 4000 shows that four columns is the most.
        for (const auto &[width, columns] : {std::pair(300.0, 1), {560.0, 1}, {561.0, 2}, {880.0, 2}, {881.0, 3},
                                             {1200.0, 3}, {1201.0, 4}, {4000.0, 4}})
            QTest::addRow("gallery %g", width) << false << width << columns;
        // The picker's limits are its own: 460 is the last width with one column and 760 the last
        // with two, where the gallery at 760 also has two but at 461 has one.
        for (const auto &[width, columns] :
             {std::pair(459.0, 1), {460.0, 1}, {461.0, 2}, {596.0, 2}, {760.0, 2}, {761.0, 3}})
            QTest::addRow("picker %g", width) << true << width << columns;
    }

    void columns() {
        QFETCH(bool, picker);
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(picker ? HomeController::templateColumnsFor(width) : HomeController::columnsFor(width), columns);
    }

    // The count takes the singular for one map; the question never does.
    void trashTexts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QString>("body");
        // Zero takes the plural, as seven does; one is the case that differs.
        QTest::newRow("none") << 0 << "0 maps i papperskorgen"
                              << "Alla 0 maps i papperskorgen raderas permanent. Detta kan inte ångras.";
        QTest::newRow("one") << 1 << "1 map i papperskorgen"
                             << "Alla 1 maps i papperskorgen raderas permanent. Detta kan inte ångras.";
        QTest::newRow("seven") << 7 << "7 maps i papperskorgen"
                               << "Alla 7 maps i papperskorgen raderas permanent. Detta kan inte ångras.";
    }

    void trashTexts() {
        QFETCH(int, count);
        QFETCH(QString, countText);
        QFETCH(QString, body);
        QCOMPARE(HomeController::trashCountText(count), countText);
        QCOMPARE(HomeController::emptyTrashBody(count), body);
    }

    // A time on the same calendar day as now is shown as "idag" with hour and minute, any other as
    // a date in the locale's short form. The time may lie later that day than now: the row with
    // 23:30 against 12:00 still says "idag".
    void dates_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Seconds are cut off: 09:05:02.153 is shown as 09:05.
        QTest::newRow("today") << "2025-03-07T09:05:02.153"
                               << "2025-03-07T18:00:00.000"
                               << "sv_SE"
                               << "idag 09:05";
        QTest::newRow("today, midnight") << "2025-03-07T00:00:00.000"
                                         << "2025-03-07T23:59:00.000"
                                         << "sv_SE"
                                         << "idag 00:00";
        // The two times are two minutes apart but on different dates, so the date is shown: the
        // calendar day decides, not the hours that have passed.
        QTest::newRow("yesterday") << "2025-03-06T23:59:00.000"
                                   << "2025-03-07T00:01:00.000"
                                   << "sv_SE"
                                   << "2025-03-06";
        // Day, month and clock time are the same as now's, so this row fails if the year is left
        // out of the comparison.
        QTest::newRow("other year") << "2024-03-07T09:05:00.000"
                                    << "2025-03-07T09:05:00.000"
                                    << "sv_SE"
                                    << "2024-03-07";
        // A time stated in UTC is read by its own fields.
        QTest::newRow("utc fields") << "2025-03-07T23:30:00.000Z"
                                    << "2025-03-07T12:00:00.000"
                                    << "sv_SE"
                                    << "idag 23:30";
        // Dates as the language writes them; the words are the translation's.
        QTest::newRow("american date") << "2024-03-07T09:05:00.000"
                                       << "2025-03-07T09:05:00.000"
                                       << "en_US"
                                       << "3/7/24";
        // The same time as in the american row, 7 March 2024, here with the day first and a
        // four-digit year.
        QTest::newRow("british date") << "2024-03-07T09:05:00.000"
                                      << "2025-03-07T09:05:00.000"
                                      << "en_GB"
                                      << "07/03/2024";
    }

    void dates() {
        QFETCH(QString, time);
        QFETCH(QString, now);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // What parse gives is dereferenced unchecked, so a new row must hold times that parse can
        // read.
        QCOMPARE(HomeController::dateText(*DateTime::parse(time), *DateTime::parse(now), QLocale(locale)), text);
    }

    // What stands in for the cards: a search that finds nothing says so in
    // either view; otherwise the view's own empty state.
    void placeholder_data() {
        QTest::addColumn<bool>("activeMap");
        QTest::addColumn<bool>("trashedMap");
        QTest::addColumn<bool>("inTrash");
        QTest::addColumn<QString>("search");
        QTest::addColumn<Placeholder>("placeholder");
        QTest::newRow("no maps") << false << false << false << "" << Placeholder::NoMaps;
        // A map in the trash does not count in the normal view, which therefore still says that
        // there are no maps.
        QTest::newRow("only trashed maps") << false << true << false << "" << Placeholder::NoMaps;
        QTest::newRow("a map") << true << false << false << "" << Placeholder::None;
        // The reverse: an active map does not fill the trash.
        QTest::newRow("empty trash") << true << false << true << "" << Placeholder::EmptyTrash;
        QTest::newRow("a trashed map") << false << true << true << "" << Placeholder::None;
        // "res" finds the map "Resa", so upper and lower case do not matter in a search.
        QTest::newRow("a match") << true << false << false << "res" << Placeholder::None;
        QTest::newRow("no match") << true << false << false << "xyz" << Placeholder::NoSearchMatch;
        QTest::newRow("no match in the trash") << false << true << true << "xyz" << Placeholder::NoSearchMatch;
        // With no maps and a search text both placeholders could fit; the search one goes first.
        QTest::newRow("nothing to search") << false << false << false << "xyz" << Placeholder::NoSearchMatch;
        QTest::newRow("blank is no search") << false << false << true << "  " << Placeholder::EmptyTrash;
    }

    void placeholder() {
        QFETCH(bool, activeMap);
        QFETCH(bool, trashedMap);
        QFETCH(bool, inTrash);
        QFETCH(QString, search);
        QFETCH(Placeholder, placeholder);
        // The maps and the view are set up before the search text, so the placeholder is judged
        // with everything in place. Both maps have the same title, so the view alone decides which
        // of them can match.
        Fixture f;
        if (activeMap)
            f.add("Resa");
        if (trashedMap)
            f.add("Resa", {}, true);
        if (inTrash)
            f.state->showTrash();
        f.home.setSearchText(search);
        // Polls while events run, so the test does not depend on the controller having answered
        // before setSearchText returns.
        QTRY_COMPARE(f.home.placeholder(), placeholder);
        // Derived from the row's own text: two spaces trim to nothing, so the controller must say
        // that it is not searching.
        QCOMPARE(f.home.searching(), !search.trimmed().isEmpty());
    }

    // A chip moves the filter to its tag, or turns it off when it is there
    // already; "Alla" (written "*" here) turns it off.
    void tagTaps_data() {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("filter"); // "" for none
        QTest::newRow("a tag") << QStringList{"röd"} << "röd";
        QTest::newRow("the same tag again") << QStringList{"röd", "röd"} << "";
        QTest::newRow("another tag") << QStringList{"röd", "blå"} << "blå";
        // An odd number of taps on one tag leaves the filter on, an even number leaves it off.
        QTest::newRow("off and on") << QStringList{"röd", "röd", "röd"} << "röd";
        QTest::newRow("Alla") << QStringList{"röd", "*"} << "";
        QTest::newRow("Alla without a filter") << QStringList{"*"} << "";
        // Case counts: "Röd" is another tag than "röd".
        QTest::newRow("case") << QStringList{"röd", "Röd"} << "Röd";
    }

    void tagTaps() {
        QFETCH(QStringList, taps);
        QFETCH(QString, filter);
        Fixture f;
        // One map holds both spellings, so the "case" row taps two tags that exist side by side.
        f.add("A", {"röd", "Röd"});
        f.add("B", {"blå"});
        for (const QString &tap : taps)
            tap == "*" ? f.home.clearTagFilter() : f.home.tapTag(tap);
        QCOMPARE(f.home.filtering(), !filter.isEmpty());
        QCOMPARE(f.home.filterTag(), filter);
        // The controller gives an empty text for no filter while the state gives an empty
        // optional; value_or brings the two to the same form.
        QCOMPARE(f.state->filterTag().value_or(QString()), filter);
    }

    // The row shows in the normal view while some map outside the trash has
    // a tag; its tags are announced only when they change.
    void tagRow() {
        Fixture f;
        // Set up before the first map is added, so the counts below start from zero.
        QSignalSpy tagsChanged(&f.home, &HomeController::tagsChanged);
        QVERIFY(!f.home.tagRowShown());
        f.add("Bort", {"gammal"}, true);
        // A signal that should not come cannot be waited for, so pending events are run first; one
        // that was merely delayed would then be counted.
        drainEvents();
        QVERIFY(!f.home.tagRowShown());
        QCOMPARE(tagsChanged.count(), 0);

        f.add("A", {"b", "A"});
        drainEvents();
        // The map has its tags as b, A but the row gives A, b: the controller puts them in order.
        QCOMPARE(f.home.tags(), QStringList({"A", "b"}));
        QVERIFY(f.home.tagRowShown());
        QCOMPARE(tagsChanged.count(), 1);
        // This map's only tag is in the row already, so the set is unchanged and the count must
        // stay at 1.
        f.add("B", {"b"});
        drainEvents();
        QCOMPARE(tagsChanged.count(), 1);

        // No events run between the switch and the check, so tagRowShown must follow the state at
        // once.
        f.state->showTrash();
        QVERIFY(!f.home.tagRowShown());
        f.state->showActive();
        QVERIFY(f.home.tagRowShown());
    }

    // The trash row shows only in the trash view with something in it, and
    // its texts follow the state.
    void trashHeader() {
        Fixture f;
        QSignalSpy changed(&f.home, &HomeController::changed);
        f.add("Kvar");
        f.state->showTrash();
        QVERIFY(!f.home.trashHeaderShown());
        // Earlier steps may have sent the signal too, so what is checked is growth from this point
        // and not a fixed count.
        const int before = changed.count();
        f.add("Ett", {}, true);
        // Once the signal has come, the getters below must already give the new values, since
        // whoever listens reads them then.
        QTRY_VERIFY(changed.count() > before);
        QVERIFY(f.home.showingTrash());
        QVERIFY(f.home.trashHeaderShown());
        QCOMPARE(f.home.trashCountText(), QStringLiteral("1 map i papperskorgen"));
        QCOMPARE(f.home.emptyTrashBody(),
                 QStringLiteral("Alla 1 maps i papperskorgen raderas permanent. Detta kan inte ångras."));
        f.add("Två", {}, true);
        drainEvents();
        QCOMPARE(f.home.trashCountText(), QStringLiteral("2 maps i papperskorgen"));
        f.state->showActive();
        QVERIFY(!f.home.trashHeaderShown());
    }

    // The built-in cards in their order, then the user's: a user template
    // without a description shows its node count, the singular too.
    void templateCatalogue() {
        Fixture f;
        // The testers follow both models to the end of the test and report breaches of Qt's model
        // rules as test failures, also while refreshTemplates changes the rows.
        QAbstractItemModelTester builtInsTester(f.home.builtInTemplates(),
                                                QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester mineTester(f.home.userTemplates(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        const TemplatePtr one = f.addTemplate("Ett", QString(), 1);
        const TemplatePtr three = f.addTemplate("Tre", QString(), 3);
        const TemplatePtr told = f.addTemplate("Beskriven", "Min egen", 2);
        // Saving does not touch the list, so without this call the three templates would be
        // missing below.
        f.home.refreshTemplates();

        QStringList builtInNames, builtInTexts;
        // The expected texts are taken from the catalogue itself, so a new or renamed built-in
        // template needs no change here.
        for (const MapTemplate &t : MapTemplates::all()) {
            builtInNames.append(t.name);
            builtInTexts.append(t.description);
        }
        const TemplateListModel &builtIns = *f.home.builtInTemplates();
        QCOMPARE(roleTexts(builtIns, TemplateListModel::NameRole), builtInNames);
        QCOMPARE(roleTexts(builtIns, TemplateListModel::DescriptionRole), builtInTexts);
        // An empty id in every row is what tells built-in cards from the user's; the constructor
        // makes a list of that many empty texts.
        QCOMPARE(roleTexts(builtIns, TemplateListModel::TemplateIdRole), QStringList(builtIns.count(), QString()));

        const TemplateListModel &mine = *f.home.userTemplates();
        // They were saved as Ett, Tre, Beskriven; the list comes in order of name, and the two
        // lists below follow the same rows.
        QCOMPARE(roleTexts(mine, TemplateListModel::NameRole), QStringList({"Beskriven", "Ett", "Tre"}));
        // "Beskriven" has two nodes, but its description goes before the count.
        QCOMPARE(roleTexts(mine, TemplateListModel::DescriptionRole), QStringList({"Min egen", "1 noder", "3 noder"}));
        QCOMPARE(roleTexts(mine, TemplateListModel::TemplateIdRole), QStringList({told->id, one->id, three->id}));
        QCOMPARE(mine.data(mine.index(2), TemplateListModel::NodeCountRole).toInt(), 3);
        // Compares pointers: the role hands out the template's own snapshot and not a copy, so
        // whoever draws it must not change it.
        QVERIFY(mine.data(mine.index(2), TemplateListModel::MapRole).value<MapRef>().map == three->snapshot);

        // Read again only when asked: a deleted template stays until then.
        await(f.state->deleteTemplate(one->id));
        QCOMPARE(mine.count(), 3);
        QSignalSpy counted(&mine, &TemplateListModel::countChanged);
        f.home.refreshTemplates();
        QCOMPARE(mine.count(), 2);
        // Going from three rows to two gives one signal for the whole refresh.
        QCOMPARE(counted.count(), 1);
    }

    // A pick makes a fresh map each time, neither saved nor the one a
    // thumbnail draws; a user template's map is a copy titled like it.
    void newMapsFromTemplates() {
        Fixture f;
        const TemplatePtr tpl = f.addTemplate("Min retro", "Veckans", 3);
        f.home.refreshTemplates();
        // The map that card 2 draws, kept to show that a pick from the same card gives another
        // one.
        const MapRef thumbnail =
            f.home.builtInTemplates()->data(f.home.builtInTemplates()->index(2), TemplateListModel::MapRole).value<MapRef>();

        const MapRef first = f.home.newMapFromTemplate(2);
        const MapRef second = f.home.newMapFromTemplate(2);
        QVERIFY(first.map && second.map);
        QCOMPARE(first.map->title, MapTemplates::all()[2].name);
        QVERIFY(first.map->id != second.map->id);
        // Both the object and the id must differ: maps are found by id, so a shared id would make
        // the new map and the drawn one the same to the state.
        QVERIFY(first.map != thumbnail.map && first.map->id != thumbnail.map->id);
        // -1 and the number of templates lie just outside the valid rows on either side; both give
        // an empty reference.
        QVERIFY(!f.home.newMapFromTemplate(-1).map);
        QVERIFY(!f.home.newMapFromTemplate(int(MapTemplates::all().size())).map);

        // Noted before the copy is made, so that a new id set on the snapshot itself, instead of
        // on a copy, would show below.
        const QString snapshotId = tpl->snapshot->id;
        const MapRef copy = f.home.newMapFromUserTemplate(tpl->id);
        QVERIFY(copy.map);
        QCOMPARE(copy.map->title, QStringLiteral("Min retro"));
        QCOMPARE(copy.map->nodes.size(), 3);
        QVERIFY(copy.map->id != snapshotId);
        QCOMPARE(tpl->snapshot->id, snapshotId);
        QVERIFY(!f.home.newMapFromUserTemplate("ingen").map);
        // None of the picks above has put a map in the state.
        QVERIFY(f.ids().isEmpty());
    }

    // The map is opened only once it is saved; a save that fails says why
    // and opens nothing.
    void savingANewMap() {
        Fixture f;
        QSignalSpy created(&f.home, &HomeController::mapCreated);
        QSignalSpy failed(&f.home, &HomeController::failed);
        const MapRef map = f.home.newMapFromTemplate(0);
        f.home.saveNewMap(map);
        QTRY_COMPARE(created.count(), 1);
        QCOMPARE(created[0][0].value<MapRef>().id(), map.id());
        // The map is already in the state when mapCreated has come, so a listener can open it by
        // its id.
        QCOMPARE(f.ids(), QStringList({map.id()}));

        MapPtr bad = Corvala::empty("Fel");
        // Used as a file name this id would lead out of the maps folder. The save must refuse it
        // and name it in the message.
        bad->id = "../utanför";
        f.home.saveNewMap(MapRef(bad));
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(failed[0][0].toString().contains("../utanför"));
        // Time for a mapCreated that comes after the failure, which the counts below would then
        // show.
        QTest::qWait(20);
        QCOMPARE(created.count(), 1);
        QCOMPARE(failed.count(), 1);
    }

    // A save begun from a screen that then goes still ends, and reports to
    // nobody.
    void anOperationOutlivesItsController() {
        Fixture f;
        // Held by pointer so that it can be destroyed in the middle of a save; the state belongs
        // to the fixture and lives on.
        auto home = std::make_unique<HomeController>();
        home->setState(f.state);
        const MapRef map = home->newMapFromTemplate(1);
        home->saveNewMap(map);
        // No events run between the begun save and this line, so whatever the save does later must
        // not reach for the controller.
        home.reset();
        QTRY_COMPARE(f.ids(), QStringList({map.id()}));
    }

    // Each operation reaches the state's own.
    void trashOperations() {
        Fixture f;
        const MapPtr a = f.add("A");
        const MapPtr b = f.add("B");
        const MapPtr c = f.add("C");
        const TemplatePtr tpl = f.addTemplate("Mall", QString(), 1);
        // A function and not a stored list, since QTRY_COMPARE evaluates it anew at every attempt
        // while events run.
        const auto trashed = [&] {
            QStringList out;
            for (const MapPtr &m : f.state->trashedMaps())
                out.append(m->title);
            return out;
        };

        f.home.sendToTrash(a->id);
        f.home.sendToTrash(b->id);
        // The map trashed last comes first. The two calls were begun one straight after the other,
        // and both must take effect.
        QTRY_COMPARE(trashed(), QStringList({"B", "A"}));
        f.home.restoreFromTrash(a->id);
        QTRY_COMPARE(trashed(), QStringList({"B"}));
        // C was not in the trash: deleting for good works on an active map as well.
        f.home.deleteForever(c->id);
        // B is in the trash but still listed here; emptyTrash removes it next and leaves A, which
        // was restored.
        QTRY_COMPARE(f.ids(), QStringList({a->id, b->id}));
        f.home.emptyTrash();
        QTRY_COMPARE(f.ids(), QStringList({a->id}));
        f.home.deleteTemplate(tpl->id);
        QTRY_VERIFY(f.state->userTemplates().isEmpty());
    }
};

// Gives the tests a QCoreApplication but no window system; initTestCase needs that instance to
// install the language.
QTEST_GUILESS_MAIN(TestHomeController)
#include "tst_home_controller.moc"
