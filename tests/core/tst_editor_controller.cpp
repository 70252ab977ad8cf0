#include "app_services.h"
#include "editor/editor_controller.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <numbers>

namespace {

struct Fixture {
    QTemporaryDir tmp;
    AppServices services;
    AppState *state = nullptr;
    EditorController editor;
    MapPtr map;

    // A map with nodes at the given centres, saved and opened in the editor.
    explicit Fixture(QList<QPointF> centres = {}, bool trashed = false) {
        await(AppServices::start(services, {.dataDir = tmp.path()}));
        state = services.state.get();
        map = Corvala::empty(QStringLiteral("Karta"));
        map->trashed = trashed;
        for (const QPointF &c : centres) {
            MapNode n;
            n.id = map->newNodeId();
            n.x = c.x();
            n.y = c.y();
            map->nodes.append(n);
        }
        await(state->save(map));
        editor.setState(state);
        editor.randomFraction = [] { return 0.0; };
        QVERIFY_THROWS_NO_EXCEPTION(editor.open(map->id));
    }

    // Saves still writing would finish into a repository that is gone.
    ~Fixture() { (void)QTest::qWaitFor([this] { return editor.pendingSaves() == 0; }, 10000); }

    QString id(int i) const { return map->nodes.at(i).id; }
    QList<QPair<QString, QString>> links() const {
        QList<QPair<QString, QString>> out;
        for (const MapEdge &e : map->edges)
            out.append({e.from, e.to});
        return out;
    }
};

} // namespace

class TestEditorController : public QObject {
    Q_OBJECT

private slots:
    void opensTheListedObjectAlsoFromTheTrash() {
        Fixture f({{0, 0}}, true);
        QVERIFY(f.editor.hasMap());
        QCOMPARE(f.editor.map().get(), f.map.get());
        QVERIFY(!f.editor.hasSelection());
        QVERIFY(!f.editor.linking());
        QVERIFY(!f.editor.saveTimer().isActive());
        QVERIFY(!f.editor.open(QStringLiteral("nope")));
        QVERIFY(!f.editor.hasMap());
    }

    void addingToAnEmptyMapPutsTheNodeAtTheOrigin() {
        Fixture f;
        f.editor.addNode();
        QCOMPARE(f.map->nodes.size(), 1);
        const MapNode &n = f.map->nodes.first();
        QCOMPARE(QPointF(n.x, n.y), QPointF(0, 0));
        QCOMPARE(QSizeF(n.w, n.h), QSizeF(140, 64));
        QVERIFY(n.text.isEmpty());
        QVERIFY(f.map->edges.isEmpty());
        QCOMPARE(f.editor.selectedId(), n.id);
        QVERIFY(f.editor.saveTimer().isActive());
    }

    void newNodesSitOnTheEllipseAroundTheAnchor_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("angle 0") << 0.0 << QPointF(100 + 200, 50);
        QTest::newRow("angle pi/2") << 0.25 << QPointF(100, 50 + 160);
        QTest::newRow("angle pi") << 0.5 << QPointF(100 - 200, 50);
    }
    void newNodesSitOnTheEllipseAroundTheAnchor() {
        QFETCH(double, fraction);
        QFETCH(QPointF, expected);
        Fixture f({{-500, -500}, {100, 50}});
        f.editor.randomFraction = [=] { return fraction; };
        // No selection: the last node is the anchor, and no link is made.
        f.editor.addNode();
        const MapNode &n = f.map->nodes.last();
        QVERIFY(qAbs(n.x - expected.x()) < 1e-9);
        QVERIFY(qAbs(n.y - expected.y()) < 1e-9);
        QVERIFY(f.map->edges.isEmpty());
    }

    void addingWithASelectionLinksAndChains() {
        Fixture f({{0, 0}, {400, 0}});
        f.editor.tapNode(f.id(0));
        f.editor.addNode();
        QCOMPARE(f.map->nodes.size(), 3);
        // Anchored on the selection, not on the last node.
        QCOMPARE(QPointF(f.map->nodes[2].x, f.map->nodes[2].y), QPointF(200, 0));
        f.editor.addNode();
        QCOMPARE(f.links(), (QList<QPair<QString, QString>>{{f.id(0), f.id(2)}, {f.id(2), f.id(3)}}));
        QCOMPARE(f.editor.selectedId(), f.id(3));
    }

    void addingInLinkModeKeepsTheSource() {
        Fixture f({{0, 0}});
        f.editor.tapNode(f.id(0));
        f.editor.toggleLinkMode();
        f.editor.addNode();
        QCOMPARE(f.editor.linkFrom(), f.id(0));
        QCOMPARE(f.editor.selectedId(), f.id(1));
        QCOMPARE(f.links(), (QList<QPair<QString, QString>>{{f.id(0), f.id(1)}}));
    }

    void linking() {
        Fixture f({{0, 0}, {100, 0}, {200, 0}});
        QSignalSpy saves(&f.editor, &EditorController::saveStarted);
        // Without a selection the link button does nothing.
        f.editor.toggleLinkMode();
        QVERIFY(!f.editor.linking());

        f.editor.tapNode(f.id(0));
        f.editor.toggleLinkMode();
        QCOMPARE(f.editor.linkFrom(), f.id(0));
        f.editor.toggleLinkMode();
        QVERIFY(!f.editor.linking());
        QVERIFY(!f.editor.saveTimer().isActive());

        // To itself: link mode ends, nothing added, no save.
        f.editor.toggleLinkMode();
        f.editor.tapNode(f.id(0));
        QVERIFY(!f.editor.linking());
        QVERIFY(f.map->edges.isEmpty());
        QVERIFY(!f.editor.saveTimer().isActive());

        // To another node: added, selection unchanged, a save scheduled.
        f.editor.toggleLinkMode();
        f.editor.tapNode(f.id(1));
        QCOMPARE(f.links(), (QList<QPair<QString, QString>>{{f.id(0), f.id(1)}}));
        QCOMPARE(f.editor.selectedId(), f.id(0));
        QVERIFY(!f.editor.linking());
        QVERIFY(f.editor.saveTimer().isActive());

        // The same pair either way round adds nothing but still saves.
        f.editor.tapNode(f.id(1));
        f.editor.toggleLinkMode();
        f.editor.setSaveDelay(1);
        QTRY_COMPARE(saves.size(), 1);
        f.editor.tapNode(f.id(0));
        QCOMPARE(f.map->edges.size(), 1);
        QVERIFY(f.editor.saveTimer().isActive());
    }

    void deletingRemovesTheNodeAndItsLinks() {
        Fixture f({{0, 0}, {100, 0}, {200, 0}});
        f.map->edges = {{f.id(0), f.id(1)}, {f.id(1), f.id(2)}, {f.id(2), f.id(0)}};
        const QString gone = f.id(1);
        QAbstractItemModelTester tester(f.editor.nodes());
        f.editor.deleteSelected(); // nothing selected: nothing happens
        QCOMPARE(f.map->nodes.size(), 3);

        f.editor.tapNode(gone);
        f.editor.toggleLinkMode();
        f.editor.deleteSelected();
        QCOMPARE(f.map->nodes.size(), 2);
        QCOMPARE(f.editor.nodes()->rowCount(), 2);
        QCOMPARE(f.links(), (QList<QPair<QString, QString>>{{f.id(1), f.id(0)}}));
        QVERIFY(!f.editor.hasSelection());
        QVERIFY(!f.editor.linking());
        QVERIFY(f.editor.saveTimer().isActive());
        // A later tap only selects.
        f.editor.tapNode(f.id(0));
        QCOMPARE(f.editor.selectedId(), f.id(0));
        QCOMPARE(f.map->edges.size(), 1);
    }

    void tappingTheCanvasClearsEverything() {
        Fixture f({{0, 0}});
        f.editor.tapNode(f.id(0));
        f.editor.toggleLinkMode();
        f.editor.tapCanvas();
        QVERIFY(!f.editor.hasSelection());
        QVERIFY(!f.editor.linking());
        QVERIFY(!f.editor.saveTimer().isActive());
    }

    void movingIsUnlimited() {
        Fixture f({{0, 0}});
        f.editor.moveNode(f.id(0), 1e6, -5e5);
        QCOMPARE(QPointF(f.map->nodes[0].x, f.map->nodes[0].y), QPointF(1e6, -5e5));
        QVERIFY(f.editor.saveTimer().isActive());
    }

    void resizingClampsWithoutOvershoot() {
        Fixture f({{10, 20}});
        const QString id = f.id(0);
        const auto size = [&] { return QSizeF(f.map->nodes[0].w, f.map->nodes[0].h); };
        f.editor.resizeNode(id, -100, -100);
        QCOMPARE(size(), QSizeF(100, 50));
        f.editor.resizeNode(id, 5, 5); // back from beyond the limit: at once
        QCOMPARE(size(), QSizeF(105, 55));
        f.editor.resizeNode(id, 1000, 1000);
        QCOMPARE(size(), QSizeF(800, 600));
        f.editor.resizeNode(id, -10, -10);
        QCOMPARE(size(), QSizeF(790, 590));
        // The centre stays.
        QCOMPARE(QPointF(f.map->nodes[0].x, f.map->nodes[0].y), QPointF(10, 20));
    }

    void burstsOfEditsSaveOnceAfterTheLast() {
        Fixture f({{0, 0}});
        QSignalSpy saves(&f.editor, &EditorController::saveStarted);
        QSignalSpy written(f.services.maps.get(), &MapsRepo::changes);
        f.editor.setSaveDelay(150);
        for (int i = 0; i < 5; ++i) {
            f.editor.setNodeText(f.id(0), QString(i + 1, u'a'));
            QTest::qWait(20);
        }
        QCOMPARE(saves.size(), 0);
        QTRY_COMPARE(saves.size(), 1);
        QTest::qWait(300);
        QCOMPARE(saves.size(), 1);
        QTRY_VERIFY(!written.isEmpty());
        QCOMPARE(f.services.maps->byId(f.map->id)->nodes[0].text, QStringLiteral("aaaaa"));
    }

    void leavingSavesOnceAlwaysAndCancelsThePendingSave() {
        Fixture f({{0, 0}});
        QSignalSpy saves(&f.editor, &EditorController::saveStarted);
        f.editor.setSaveDelay(100);
        f.editor.moveNode(f.id(0), 1, 1);
        f.editor.leave();
        QCOMPARE(saves.size(), 1);
        QTest::qWait(250);
        QCOMPARE(saves.size(), 1);

        Fixture untouched({{0, 0}});
        QSignalSpy saves2(&untouched.editor, &EditorController::saveStarted);
        const DateTime before = untouched.map->updatedAt;
        QTest::qWait(5);
        untouched.editor.leave();
        QCOMPARE(saves2.size(), 1);
        QTRY_VERIFY(untouched.map->updatedAt > before);
    }

    void selectionAloneSchedulesNothing() {
        Fixture f({{0, 0}, {1, 1}});
        f.editor.tapNode(f.id(0));
        f.editor.tapNode(f.id(1));
        f.editor.toggleLinkMode();
        f.editor.toggleLinkMode();
        f.editor.tapCanvas();
        QVERIFY(!f.editor.saveTimer().isActive());
    }

    void operationsOnUnknownNodesDoNothing() {
        Fixture f({{0, 0}});
        QSignalSpy links(&f.editor, &EditorController::linksChanged);
        f.editor.moveNode("x", 1, 1);
        f.editor.resizeNode("x", 1, 1);
        f.editor.setNodeText("x", "t");
        QVERIFY(!f.editor.saveTimer().isActive());
        QCOMPARE(links.size(), 0);
    }

    void tagsAddedTrimmedLowerCasedOnce_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("trimmed and lower case") << QStringList{} << "  Arbete  " << QVariant(QStringList{"arbete"});
        QTest::newRow("duplicate") << QStringList{"arbete"} << "arbete" << QVariant();
        QTest::newRow("duplicate after folding") << QStringList{"arbete"} << " ARBETE" << QVariant();
        QTest::newRow("blank") << QStringList{"a"} << "   " << QVariant();
        QTest::newRow("exact comparison keeps Idé") << QStringList{"Idé"} << "idé" << QVariant(QStringList{"Idé", "idé"});
    }
    void tagsAddedTrimmedLowerCasedOnce() {
        QFETCH(QStringList, list);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        const QVariant result = EditorController::withTagAdded(list, typed);
        QCOMPARE(result.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(result.toStringList(), expected.toStringList());
    }

    void tagsReplaceTheListAndSave() {
        Fixture f;
        f.map->tags = {"a", "b"};
        f.editor.setTags({});
        QVERIFY(f.map->tags.isEmpty());
        QVERIFY(f.editor.saveTimer().isActive());
    }

    void renameTrimsAndIgnoresBlank() {
        Fixture f;
        QVERIFY(!f.editor.rename("    "));
        QCOMPARE(f.map->title, QStringLiteral("Karta"));
        QVERIFY(!f.editor.saveTimer().isActive());
        QVERIFY(f.editor.rename("  Veckoplan  "));
        QCOMPARE(f.map->title, QStringLiteral("Veckoplan"));
        QCOMPARE(f.editor.title(), QStringLiteral("Veckoplan"));
        QVERIFY(f.editor.saveTimer().isActive());
    }

    void saveAsTemplate() {
        Fixture empty;
        QCOMPARE(empty.editor.templateBlocker(), QStringLiteral("Lägg till noder först."));

        Fixture f({{0, 0}, {300, 40}});
        f.map->edges = {{f.id(0), f.id(1)}};
        f.map->tags = {"plan"};
        f.map->title = "  Min karta";
        QVERIFY(f.editor.templateBlocker().isEmpty());
        QCOMPARE(f.editor.templateName("  Vecka "), QStringLiteral("Vecka"));
        // An empty name falls back to the title as it stands.
        const QString name = f.editor.templateName("   ");
        QCOMPARE(name, QStringLiteral("  Min karta"));

        QSignalSpy messages(&f.editor, &EditorController::message);
        await(f.editor.saveAsTemplateTask(name, "  kort  "));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), QStringLiteral("Sparad som template: ") + name);
        const TemplateList tpls = f.state->userTemplates();
        QCOMPARE(tpls.size(), 1);
        const UserTemplate &t = *tpls.first();
        QCOMPARE(t.name, name);
        QCOMPARE(t.description, QStringLiteral("kort"));
        QCOMPARE(t.snapshot->title, name);
        QVERIFY(t.snapshot->id != f.map->id);
        QCOMPARE(t.snapshot->nodes.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(t.snapshot->nodes[i].id != f.map->nodes[i].id);
            QCOMPARE(t.snapshot->nodes[i].x, f.map->nodes[i].x);
        }
        QCOMPARE(t.snapshot->edges.first().from, t.snapshot->nodes[0].id);
        QCOMPARE(t.snapshot->tags, f.map->tags);
        // The map itself is untouched and not saved.
        QVERIFY(!f.editor.saveTimer().isActive());
    }

    void noConfirmationAfterTheEditorWasLeft() {
        Fixture f({{0, 0}});
        QSignalSpy messages(&f.editor, &EditorController::message);
        QCoro::Task<> task = f.editor.saveAsTemplateTask("T", "");
        f.editor.leave();
        await(std::move(task));
        QCOMPARE(messages.size(), 0);
        QCOMPARE(f.state->userTemplates().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestEditorController)
#include "tst_editor_controller.moc"
