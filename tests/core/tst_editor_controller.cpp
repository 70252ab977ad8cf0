// SPDX-License-Identifier: Apache-2.0

#include "app_services.h"
#include "editor/editor_controller.h"
#include "models/json_canvas.h"
#include "models/node_placement.h"
#include "test_support.h"
#include "util/data_file.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <numbers>

namespace {

// Runs an editor controller against real services in a temporary directory and checks what its
// calls do to a map. A Fixture saves a map, opens it in the editor and keeps `map`, the very
// object the editor works on, so a test can call the editor and then read the nodes, links and
// tags directly. The undo tests feed short scripts of edits to runEdits, compare whole maps with
// content, and use checkConsistent to hold the node model and the selection against the map.
// Editor saves are asynchronous, so tests that look at files or repositories wait for them first.
struct Fixture {
    // Declared first and so destroyed last: the directory is still there while the editor and the
    // services, declared after it, are torn down.
    QTemporaryDir tmp;
    AppServices services;
    // Borrowed from services, which owns it; null until start has finished in the constructor.
    AppState *state = nullptr;
    EditorController editor;
    MapPtr map;

    // A map with nodes at the given centres, saved and opened in the editor.
    explicit Fixture(QList<QPointF> centres = {}, bool trashed = false) {
        // Waits for the start to finish, since services.state is read on the next line.
        await(AppServices::start(services, {.dataDir = tmp.path()}));
        state = services.state.get();
        map = Corvala::empty(QStringLiteral("Karta"));
        map->trashed = trashed;
        for (const QPointF &c : centres) {
            // Width, height, text and colour keep the defaults of MapNode. The tests that work
            // with boxes count on 140 by 64 about the centre: a node at (0, 0) covers -70..70 by
            // -32..32.
            MapNode n;
            n.id = map->newNodeId();
            n.x = c.x();
            n.y = c.y();
            map->nodes.append(n);
        }
        // The map must be in the repository before open, which looks it up by id and gives false
        // for an id it does not find.
        await(state->save(map));
        editor.setState(state);
        // Fixes the angle of added nodes at 0, so results can be foretold: a node added from an
        // anchor at (0, 0) goes to (200, 0). Tests about placement put in a function of their own.
        editor.randomFraction = [] { return 0.0; };
        QVERIFY_THROWS_NO_EXCEPTION(editor.open(map->id));
    }

    // Saves still writing would finish into a repository that is gone.
    ~Fixture() {
        (void)QTest::qWaitFor([this] { return editor.pendingSaves() == 0; }, 10000);
    }

    // Reads the row as it is now. After a node is deleted, the same number names the node that
    // moved up into its row, so a test that needs the old id must keep it beforehand.
    QString id(int i) const { return map->nodes.at(i).id; }
    // The links as pairs of from and to, in the map's order. Ids, labels, colours and ends are
    // left out, so a comparison with this list says nothing about those.
    QList<QPair<QString, QString>> links() const {
        QList<QPair<QString, QString>> out;
        for (const MapEdge &e : map->edges)
            out.append({e.from, e.to});
        return out;
    }
};

// The map's content as a file holds it, its save time left out.
QByteArray content(const Corvala &map) {
    // Works on a copy, because the caller's map is the one open in the editor and its save time
    // must stay as it is.
    Corvala copy = map;
    // A save moves updatedAt on, so without this two maps with the same nodes and links would
    // compare as different merely because one was saved later.
    copy.updatedAt = copy.createdAt;
    return copy.toJson();
}

// Runs a little script of edits, as the canvas would make them, separated by
// ';'. Node numbers are rows of the map at the time of the command.
void runEdits(Fixture &f, const QString &script) {
    // "sel 0; add" runs as two commands. The words of a command are split at spaces, so the text
    // of "text" is a single word, while "label", "rename" and "pastetext" join the rest of their
    // words again.
    for (const QString &command : script.split(u';', Qt::SkipEmptyParts)) {
        const QStringList w = command.trimmed().split(u' ', Qt::SkipEmptyParts);
        const QString op = w.value(0);
        // Looked up when a branch calls it, not when the script starts, so a row can be a node
        // that the script itself made: in "sel 0; add; text 4 hej" row 4 of the four-node map is
        // the node just added.
        const auto node = [&](int i) { return f.id(w.value(i).toInt()); };
        const auto num = [&](int i) { return w.value(i).toDouble(); };
        if (op == "sel")
            f.editor.tapNode(node(1));
        else if (op == "canvas")
            f.editor.tapCanvas();
        else if (op == "add")
            f.editor.addNode();
        else if (op == "del")
            f.editor.deleteSelected();
        else if (op == "link") {
            // Needs exactly one selected node, which becomes the source: "sel 0; link 3" turns
            // link mode on from row 0, and the tap on row 3 makes the link 0→3 and ends the mode.
            f.editor.toggleLinkMode();
            f.editor.tapNode(node(1));
        } else if (op == "move")
            f.editor.moveNode(node(1), num(2), num(3));
        else if (op == "size")
            f.editor.resizeNode(node(1), num(2), num(3));
        else if (op == "nudge")
            f.editor.nudgeSelected(num(1), num(2));
        else if (op == "text")
            f.editor.setNodeText(node(1), w.value(2));
        else if (op == "end")
            f.editor.endGesture();
        else if (op == "endtext")
            f.editor.endTextRun();
        else if (op == "tags")
            f.editor.setTags(w.value(1).split(u',', Qt::SkipEmptyParts));
        else if (op == "rename")
            f.editor.rename(w.mid(1).join(u' '));
        else if (op == "toggle")
            f.editor.toggleNode(node(1));
        else if (op == "all")
            f.editor.selectAll();
        else if (op == "rect")
            f.editor.selectInRect(QRectF(num(1), num(2), num(3), num(4)));
        else if (op == "dup")
            f.editor.duplicateSelected();
        else if (op == "copypaste")
            QVERIFY(f.editor.pasteJsonCanvas(f.editor.selectionAsJsonCanvas(), QPointF(num(1), num(2))));
        else if (op == "linkrow")
            f.editor.selectLink(w.value(1).toInt());
        else if (op == "walk")
            QVERIFY(f.editor.selectNextLink(w.value(1) != QStringLiteral("back")));
        else if (op == "unlink")
            f.editor.deleteSelectedLink();
        else if (op == "label")
            f.editor.setLinkLabel(w.mid(1).join(u' '));
        else if (op == "ends")
            f.editor.setLinkEnds(w.value(1) == u'1', w.value(2) == u'1');
        else if (op == "linkcolor")
            f.editor.setLinkColor(w.value(1));
        else if (op == "color")
            f.editor.setSelectedColor(w.value(1));
        else if (op == "pastetext")
            // Paragraphs separated by '|'.
            QVERIFY(f.editor.pasteText(w.mid(1).join(u' ').replace(u'|', QStringLiteral("\n\n")), QPointF(0, 0)));
        else
            QFAIL(qPrintable("unknown edit " + command));
    }
}

// The node model shows the map's nodes, row for row, and the selection names
// nodes that exist.
void checkConsistent(Fixture &f) {
    NodeListModel *model = f.editor.nodes();
    // Compared before the loop, which uses the model's rows as indexes into the map's list.
    QCOMPARE(model->rowCount(), f.map->nodes.size());
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex i = model->index(r);
        QCOMPARE(i.data(NodeListModel::IdRole).toString(), f.map->nodes[r].id);
        QCOMPARE(i.data(NodeListModel::XRole).toDouble(), f.map->nodes[r].x);
        QCOMPARE(i.data(NodeListModel::TextRole).toString(), f.map->nodes[r].text);
    }
    // Searches the map itself rather than asking the editor, so an id left behind by a removed
    // node is caught.
    const auto exists = [&](const QString &id) {
        return std::any_of(f.map->nodes.cbegin(), f.map->nodes.cend(), [&](const MapNode &n) { return n.id == id; });
    };
    for (const QString &id : f.editor.selectedIds())
        QVERIFY(exists(id));
    // No selected link is -1, which passes here; a row left over from before a link was removed
    // does not.
    QVERIFY(f.editor.selectedLink() < f.map->edges.size());
    // A link and nodes are not selected at the same time.
    QVERIFY(f.editor.selectedLink() < 0 || !f.editor.hasSelection());
    for (int r = 0; r < model->rowCount(); ++r)
        QCOMPARE(model->index(r).data(NodeListModel::ColorRole).toString(), f.map->nodes[r].color);
    // Link mode must not outlive its source node. Outside link mode linkFrom is not looked at.
    if (f.editor.linking())
        QVERIFY(exists(f.editor.linkFrom()));
}

// Four nodes; links 0→1, 2→0, one from a missing node to 1, and 1→2.
struct LinkedFixture : Fixture {
    LinkedFixture() : Fixture({{0, 0}, {300, 0}, {0, 200}, {300, 200}}) {
        // Written straight into the open map, past the editor, so these links are no step of undo
        // and start no save; the file from the constructor does not have them yet. With just from
        // and to given, the links have no id. The one from "borta" has row 2, which is why node
        // 1's drawn links are rows 0 and 3.
        map->edges = {{id(0), id(1)}, {id(2), id(0)}, {QStringLiteral("borta"), id(1)}, {id(1), id(2)}};
        map->tags = {QStringLiteral("plan")};
        // A minute, so that no timed save starts in the middle of a test. Tests about saving set a
        // shorter delay or call leave, which does not wait for the timer.
        editor.setSaveDelay(60000);
    }
};

} // namespace

// Each private slot is run by QtTest as a test. A slot whose name ends in _data fills a table for
// the slot of the same name, which then runs once for each row. The tests build their own
// fixtures, so they share no map and can be run alone or in another order.
class TestEditorController : public QObject {
    Q_OBJECT

private slots:
    void opensTheListedObjectAlsoFromTheTrash() {
        Fixture f({{0, 0}}, true);
        QVERIFY(f.editor.hasMap());
        // Compares pointers, not contents: the editor holds the object the repository lists, not a
        // copy. The other tests lean on this when they read f.map after an edit.
        QCOMPARE(f.editor.map().get(), f.map.get());
        QVERIFY(!f.editor.hasSelection());
        QVERIFY(!f.editor.linking());
        QVERIFY(!f.editor.saveTimer().isActive());
        // Opening an unknown id fails and also closes the map that was open.
        QVERIFY(!f.editor.open(QStringLiteral("nope")));
        QVERIFY(!f.editor.hasMap());
    }

    // Another device's change reaches the open map: it goes into the
    // editor's own object (so its next save keeps it) beside what was
    // changed here and not yet saved, keeps the selection, and is one step
    // of undo.
    void serverChangeIsMergedIntoTheOpenMap() {
        LinkedFixture f;
        f.editor.tapNode(f.id(1));
        f.editor.setNodeText(f.id(2), QStringLiteral("här"));
        // Ends the typing run, so the text is a finished step before the steps are counted and
        // before the server's change arrives.
        f.editor.endTextRun();
        QVERIFY(f.editor.saveTimer().isActive());
        const int stepsBefore = f.editor.undoCount();

        // As the sync does: a copy of the held map, then the server's own.
        Corvala before = *f.map;
        // Makes `before` the state the devices last had in common. The text "här" is then a change
        // made here, while `after`, copied from it, has left node 2 alone; a merge that took the
        // server's map whole would lose the text.
        before.nodes[2].text.clear();
        auto after = std::make_shared<Corvala>(before);
        after->nodes[0].text = QStringLiteral("där");
        after->nodes[3].x = 900;
        // The fields are id, text, x, y, width and height, in that order.
        after->nodes.append(MapNode{QStringLiteral("ny"), QStringLiteral("ny nod"), 50, 50, 140, 64});
        // Takes away 0→1, leaving three of the four links.
        after->edges.removeAt(0);
        after->title = QStringLiteral("Ny titel");
        QSignalSpy titles(&f.editor, &EditorController::titleChanged);
        // The checks follow with no event loop turning in between, so the editor has to have
        // merged by the time emit returns.
        emit f.services.maps->replacedFromServer(before, after);

        // Still the same object: the change went into the open map instead of putting another in
        // its place.
        QCOMPARE(f.editor.map().get(), f.map.get());
        QCOMPARE(f.map->nodes[0].text, QStringLiteral("där"));
        QCOMPARE(f.map->nodes[2].text, QStringLiteral("här"));
        QCOMPARE(f.map->nodes[3].x, 900.0);
        QCOMPARE(f.map->nodes.last().id, QStringLiteral("ny"));
        QCOMPARE(f.map->edges.size(), 3);
        QCOMPARE(f.editor.title(), QStringLiteral("Ny titel"));
        QCOMPARE(titles.size(), 1);
        QCOMPARE(f.editor.selectedIds(), QStringList{f.id(1)});
        // Texts, a position, a node, a link and the title all changed, yet together they make one
        // step.
        QCOMPARE(f.editor.undoCount(), stepsBefore + 1);
        checkConsistent(f);
        // Kept for two later checks: redo must give exactly this map, and so must the save on
        // leaving.
        const QByteArray merged = content(*f.map);

        f.editor.undo();
        // Undo takes back what the server brought and nothing else: node 0 is empty again, while
        // "här" in node 2, typed before the merge, remains.
        QCOMPARE(f.map->nodes[0].text, QString());
        QCOMPARE(f.map->nodes[2].text, QStringLiteral("här"));
        QCOMPARE(f.map->nodes.size(), 4);
        QCOMPARE(f.editor.title(), before.title);
        checkConsistent(f);
        f.editor.redo();
        QCOMPARE(content(*f.map), merged);
        checkConsistent(f);

        // The save that follows writes the merged map.
        f.editor.leave();
        // leave starts the save without waiting for it, so the count is polled until the save is
        // through.
        QTRY_COMPARE(f.editor.pendingSaves(), 0);
        QCOMPARE(content(*f.services.maps->byId(f.map->id)), merged);
    }

    // Both devices wrote in the node this one is writing in: the node keeps
    // what is being typed, the other device's text goes into the copy.
    void serverChangeOfTheNodeBeingWrittenGoesBeside() {
        LinkedFixture f;
        f.editor.tapNode(f.id(0));
        // Taken before the typing, so compared with it both sides have changed the text of node 0,
        // which is what makes a conflict. The typing run is left open on purpose: the node is
        // still being written in.
        const Corvala before = *f.map;
        f.editor.setNodeText(f.id(0), QStringLiteral("jag skriver"));
        auto after = std::make_shared<Corvala>(before);
        after->nodes[0].text = QStringLiteral("någon annan");
        emit f.services.maps->replacedFromServer(before, after);
        QCOMPARE(f.map->nodes[0].text, QStringLiteral("jag skriver"));
        // The text that lost is not dropped. It lies in a node of its own, which conflictCopies
        // names, and the selection stays on the node being written.
        QCOMPARE(f.editor.conflictCopies().size(), 1);
        QCOMPARE(f.editor.nodeText(f.editor.conflictCopies().first()), QStringLiteral("någon annan"));
        QCOMPARE(f.editor.selectedIds(), QStringList{f.id(0)});
        checkConsistent(f);
    }

    // The same change arriving again, or one for another map, changes nothing.
    void serverChangeThatBringsNothingIsNotAStep() {
        LinkedFixture f;
        const int steps = f.editor.undoCount();
        // Equal to the open map, so the difference between the two sides of the signal is empty.
        auto same = std::make_shared<Corvala>(*f.map);
        emit f.services.maps->replacedFromServer(*f.map, same);
        auto other = std::make_shared<Corvala>(*f.map);
        // The title differs, so taking this in would show; the foreign id alone must be enough for
        // the editor to pass it over.
        other->id = QStringLiteral("annan");
        other->title = QStringLiteral("Annan");
        emit f.services.maps->replacedFromServer(*f.map, other);
        QCOMPARE(f.editor.undoCount(), steps);
        QVERIFY(f.editor.title() != QStringLiteral("Annan"));
    }

    // With no node to anchor on, the first one goes to (0, 0) with the default size, gets no link
    // as nothing was selected, and is selected itself.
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

    // A fraction f of a turn gives the anchor plus (200 cos 2πf, 160 sin 2πf). From (100, 50) a
    // quarter turn gives (100, 50 + 160) = (100, 210); y grows downwards, so that is below.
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
        // Compared with a tolerance because the cosine of a quarter turn comes out as a tiny
        // number instead of exactly 0.
        QVERIFY(qAbs(n.x - expected.x()) < 1e-9);
        QVERIFY(qAbs(n.y - expected.y()) < 1e-9);
        QVERIFY(f.map->edges.isEmpty());
    }

    // The anchor is the first node; the tries' points in turn (fractions of
    // a turn), the last one repeated.
    void newNodesAvoidCoveringOthers_data() {
        QTest::addColumn<QList<QPointF>>("others");
        QTest::addColumn<QList<double>>("fractions");
        QTest::addColumn<QPointF>("expected");
        QTest::addColumn<int>("tries");
        QTest::newRow("the first point is free") << QList<QPointF>{{500, 500}} << QList<double>{0} << QPointF(200, 0) << 1;
        QTest::newRow("a node there: the next point")
            << QList<QPointF>{{200, 0}} << QList<double>{0, 0.25} << QPointF(0, 160) << 2;
        // The box at (200, 0) covers 130..270 by -32..32 and the node at (330, 50) covers 260..400
        // by 18..82. They share a strip of 10 by 14, which is enough to draw another angle.
        QTest::newRow("a node's edge under the box is enough to try again")
            << QList<QPointF>{{330, 50}} << QList<double>{0, 0.5} << QPointF(-200, 0) << 2;
        QTest::newRow("two taken, the third free")
            << QList<QPointF>{{200, 0}, {0, 160}} << QList<double>{0, 0.25, 0.5} << QPointF(-200, 0) << 3;
        // Every point covered: a node on two of them, a corner of one on the other.
        QTest::newRow("all covered: the one covering least")
            << QList<QPointF>{{200, 0}, {-200, 0}, {100, 200}} << QList<double>{0, 0.25, 0.5} << QPointF(0, 160) << 12;
    }
    void newNodesAvoidCoveringOthers() {
        QFETCH(QList<QPointF>, others);
        QFETCH(QList<double>, fractions);
        QFETCH(QPointF, expected);
        QFETCH(int, tries);
        Fixture f(QList<QPointF>{{0, 0}} + others);
        int drawn = 0;
        // Each call hands out the next fraction and counts itself; past the end of the list the
        // last one is given again. `drawn` is thereby the number of points tried.
        f.editor.randomFraction = [&] { return fractions.value(drawn++, fractions.last()); };
        // Without this tap the anchor would be the last of the other nodes, not the one at (0, 0).
        f.editor.tapNode(f.id(0));
        f.editor.addNode();
        const MapNode &n = f.map->nodes.last();
        QVERIFY2(qAbs(n.x - expected.x()) < 1e-9 && qAbs(n.y - expected.y()) < 1e-9,
                 qPrintable(QStringLiteral("at %1,%2").arg(n.x).arg(n.y)));
        // The search gives up after 12 points. In the last row (200, 0) and (-200, 0) are wholly
        // covered, 140 by 64 each, while at (0, 160) the node at (100, 200) covers just 40 by 24,
        // so that point is taken although it was the second one drawn.
        QCOMPARE(drawn, tries);
    }

    // One default node, or two paragraphs, pasted about (0, 0) into a map of
    // default nodes; where the first pasted node's centre goes.
    void pastedNodesGoBesideThoseThere_data() {
        QTest::addColumn<QList<QPointF>>("others");
        QTest::addColumn<bool>("asText");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("nothing there") << QList<QPointF>{{400, 0}} << false << QPointF(0, 0);
        QTest::newRow("touching a node's side is not over it") << QList<QPointF>{{140, 0}} << false << QPointF(0, 0);
        // Below is the shorter way off a node as wide as it is.
        QTest::newRow("on a node: below it, 24 apart") << QList<QPointF>{{0, 0}} << false << QPointF(0, 88);
        // The column reaches down to y = 208, so going below it would take 176 + 88 = 264, while
        // going right takes half a width, the gap and half a width: 70 + 24 + 70 = 164. The
        // shorter way wins.
        QTest::newRow("on a column: right of it")
            << QList<QPointF>{{0, 0}, {0, 88}, {0, 176}} << false << QPointF(164, 0);
        // Down by 88 puts the box at 56..120, over the node at y = 100, which covers 68..132, so
        // it is pushed on to 100 + 88 = 188. To the right, 164 is taken by the third node and the
        // next free place is 328, which is further.
        QTest::newRow("pushed past one onto the next")
            << QList<QPointF>{{0, 0}, {0, 100}, {164, 0}} << false << QPointF(0, 188);
        // The two paragraphs stand at -44 and 44, so the group reaches from -76 to 76. Its top has
        // to come to 32 + 24 = 56, a shift of 132 for both nodes, and the first ends at 88.
        QTest::newRow("a stack of paragraphs as one group")
            << QList<QPointF>{{0, 0}} << true << QPointF(0, -44 + 132);
        // A row and a column of nodes 20 apart, longer than the pushes go:
        // right of all of it.
        QList<QPointF> dense;
        // Gaps of 20 hold neither a node nor the 24 kept between nodes, so a push off one node
        // lands on the next, both rightwards and downwards.
        for (int i = 0; i < 70; ++i)
            dense << QPointF(i * 160, 0) << QPointF(0, (i + 1) * 84);
        // The row's last centre is at 69 * 160 = 11040; half a width, the gap and half a width
        // more give 11204.
        QTest::newRow("a dense map: right of everything") << dense << false << QPointF(69 * 160 + 70 + 24 + 70, 0);
    }
    void pastedNodesGoBesideThoseThere() {
        QFETCH(QList<QPointF>, others);
        QFETCH(bool, asText);
        QFETCH(QPointF, expected);
        Fixture f(others);
        // The row where the first pasted node will be, as pasted nodes are appended after those
        // already there.
        const qsizetype before = f.map->nodes.size();
        if (asText) {
            QVERIFY(f.editor.pasteText(QStringLiteral("ett\n\ntvå"), QPointF(0, 0)));
        } else {
            Corvala one;
            // The size is left at its default, so the expected distances in the table hold.
            one.nodes.append(MapNode{QStringLiteral("n"), QStringLiteral("kopia")});
            QVERIFY(f.editor.pasteJsonCanvas(QString::fromUtf8(JsonCanvas::write(one)), QPointF(0, 0)));
        }
        const MapNode &n = f.map->nodes.at(before);
        QCOMPARE(QPointF(n.x, n.y), expected);
        // Whatever the way, the group keeps its shape and covers nothing.
        for (qsizetype i = before; i < f.map->nodes.size(); ++i) {
            const MapNode &p = f.map->nodes[i];
            QCOMPARE(p.x, n.x);
            // Sides that just touch must pass. In the second row of the table the pasted node ends
            // at x = 70, exactly where the node at 140 begins.
            for (qsizetype j = 0; j < before; ++j)
                QVERIFY(!NodePlacement::boxOf(p).intersects(NodePlacement::boxOf(f.map->nodes[j])));
        }
    }

    void addingWithASelectionLinksAndChains() {
        Fixture f({{0, 0}, {400, 0}});
        f.editor.tapNode(f.id(0));
        f.editor.addNode();
        QCOMPARE(f.map->nodes.size(), 3);
        // Anchored on the selection, not on the last node.
        QCOMPARE(QPointF(f.map->nodes[2].x, f.map->nodes[2].y), QPointF(200, 0));
        // The node just added is selected, so this one is linked from it and not from node 0. The
        // fixed angle points at (400, 0), where node 1 stands, so where it ends up is not checked
        // here; the links are.
        f.editor.addNode();
        QCOMPARE(f.links(), (QList<QPair<QString, QString>>{{f.id(0), f.id(2)}, {f.id(2), f.id(3)}}));
        QCOMPARE(f.editor.selectedId(), f.id(3));
    }

    // In link mode an added node is linked from the source and becomes the selection, but the mode
    // stays on with the same source, so a further node can be linked from it too.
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
        // The button is a switch: a second press leaves link mode with nothing changed, and so no
        // save is due.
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

        // The same pair either way round adds nothing, and no step to undo,
        // and says so; it still saves.
        QSignalSpy notices(&f.editor, &EditorController::notice);
        QCOMPARE(notices.size(), 0);
        // Starts from the other end: 0→1 is there, and a link from 1 to 0 is now asked for.
        f.editor.tapNode(f.id(1));
        f.editor.toggleLinkMode();
        // Lets the save that the first link scheduled run now. The timer is then idle, so finding
        // it active at the end shows that the refused link scheduled a save of its own.
        f.editor.setSaveDelay(1);
        QTRY_COMPARE(saves.size(), 1);
        const int steps = f.editor.undoCount();
        f.editor.tapNode(f.id(0));
        QCOMPARE(f.map->edges.size(), 1);
        QCOMPARE(f.editor.undoCount(), steps);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Noderna är redan länkade."));
        QVERIFY(!f.editor.linking());
        QVERIFY(f.editor.saveTimer().isActive());
    }

    // An arrow key's step from a node: the nearest centre beyond it that
    // way, a step off the line counting double.
    void nodeTowardAnArrow_data() {
        using D = EditorController::Direction;
        QTest::addColumn<QList<QPointF>>("centres");
        QTest::addColumn<D>("direction");
        QTest::addColumn<int>("row"); // -1: none; from (0, 0), every row a candidate
        // One node in each direction, in the order right, left, down, up, so the row that comes
        // back tells which way was taken.
        const QList<QPointF> cross{{200, 0}, {-200, 0}, {0, 160}, {0, -160}};
        QTest::newRow("right") << cross << D::Right << 0;
        QTest::newRow("left") << cross << D::Left << 1;
        QTest::newRow("down (y grows downwards)") << cross << D::Down << 2;
        QTest::newRow("up") << cross << D::Up << 3;
        QTest::newRow("the nearer of two in line") << QList<QPointF>{{500, 0}, {300, 0}} << D::Right << 1;
        // (100, 120) costs 100 + 2 * 120 = 340, more than the 300 of the node straight ahead.
        QTest::newRow("in line beats closer but far off it")
            << QList<QPointF>{{100, 120}, {300, 0}} << D::Right << 1;
        // (200, 90) costs 200 + 2 * 90 = 380, less than the 400 of the node in line.
        QTest::newRow("a little off the line beats far in line")
            << QList<QPointF>{{400, 0}, {200, 90}} << D::Right << 1;
        // Both cost 200 + 2 * 50 = 300; at a tie the earlier row is kept.
        QTest::newRow("off the line on either side alike")
            << QList<QPointF>{{200, 50}, {200, -50}} << D::Right << 0;
        QTest::newRow("level is not beyond") << QList<QPointF>{{0, 300}, {0, -300}} << D::Right << -1;
        QTest::newRow("behind is not beyond") << QList<QPointF>{{-10, 0}, {-500, 5}} << D::Right << -1;
        QTest::newRow("on the same spot: never") << QList<QPointF>{{0, 0}} << D::Down << -1;
        // One unit to the right is enough to count as beyond, however far off the line; there is
        // no limit on the angle.
        QTest::newRow("barely beyond, far off: still reached")
            << QList<QPointF>{{1, 900}, {-400, 0}} << D::Right << 0;
        QTest::newRow("nothing at all") << QList<QPointF>{} << D::Up << -1;
    }
    void nodeTowardAnArrow() {
        QFETCH(QList<QPointF>, centres);
        QFETCH(EditorController::Direction, direction);
        QFETCH(int, row);
        QList<MapNode> nodes;
        QList<int> rows;
        for (const QPointF &c : centres) {
            // Taken before the append, so it is the row the node is about to get.
            rows.append(int(nodes.size()));
            nodes.append(MapNode{QString::number(nodes.size()), QString(), c.x(), c.y(), 140, 64});
        }
        QCOMPARE(EditorController::nodeToward(nodes, rows, QPointF(0, 0), direction), row);
        // Only candidates are reached.
        if (row >= 0) {
            // With the winner struck from the candidates, though still in the list of nodes,
            // another row or -1 must come back.
            rows.removeAll(row);
            QVERIFY(EditorController::nodeToward(nodes, rows, QPointF(0, 0), direction) != row);
        }
    }

    // A link drawn with the keyboard: the target walks the other nodes in
    // the map's order round the end, or steps by direction; Enter links as
    // a tap on the target would, one step to undo.
    void keyboardLink() {
        //                 0         1           2         3          4: the first's id again
        Fixture f({{0, 0}, {200, 0}, {0, 160}, {-200, 0}, {400, 0}});
        // Rows 0 and 4 now share an id. As an id names its first node, row 4 cannot be told apart
        // as a target, and the walk must not offer it.
        f.map->nodes[4].id = f.id(0);
        QVERIFY(!f.editor.chooseLinkTarget(true)); // not linking
        f.editor.tapNode(f.id(1));
        f.editor.toggleLinkMode();
        QCOMPARE(f.editor.linkTarget(), QString());
        // Without a target there is nothing to link to; the call says so and link mode stays on.
        QVERIFY(!f.editor.linkToTarget());
        QVERIFY(f.editor.linking());

        // From the source onwards, never itself, never the repeated id.
        QStringList walked;
        // There are three possible targets, so the fourth step shows the walk going round the end:
        // 2, 3, 0 and then 2 again, passing over the source at row 1.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(f.editor.chooseLinkTarget(true));
            walked.append(f.editor.linkTarget());
        }
        QCOMPARE(walked, (QStringList{f.id(2), f.id(3), f.id(0), f.id(2)}));
        // Backwards from row 2 the source at row 1 is skipped, which leaves row 0.
        QVERIFY(f.editor.chooseLinkTarget(false));
        QCOMPARE(f.editor.linkTarget(), f.id(0));
        // The selection stays on the source the whole time.
        QCOMPARE(f.editor.selectedId(), f.id(1));

        // Steps from the target: from 0 right is the source, which is no target.
        using D = EditorController::Direction;
        // Right of (0, 0) are the source at (200, 0) and the node with the repeated id at (400,
        // 0). Neither is a candidate, so the step fails and the target stays where it was.
        QVERIFY(!f.editor.chooseLinkTargetToward(D::Right));
        QCOMPARE(f.editor.linkTarget(), f.id(0));
        QVERIFY(f.editor.chooseLinkTargetToward(D::Left));
        QCOMPARE(f.editor.linkTarget(), f.id(3));
        QVERIFY(f.editor.chooseLinkTargetToward(D::Right));
        QCOMPARE(f.editor.linkTarget(), f.id(0));
        QVERIFY(f.editor.chooseLinkTargetToward(D::Down));
        QCOMPARE(f.editor.linkTarget(), f.id(2));

        QVERIFY(f.editor.linkToTarget());
        QCOMPARE(f.links(), (QList<QPair<QString, QString>>{{f.id(1), f.id(2)}}));
        QVERIFY(!f.editor.linking());
        QCOMPARE(f.editor.linkTarget(), QString());
        QCOMPARE(f.editor.selectedId(), f.id(1));
        QVERIFY(f.editor.saveTimer().isActive());
        f.editor.undo();
        QVERIFY(f.map->edges.isEmpty());
        f.editor.redo();
        QCOMPARE(f.links(), (QList<QPair<QString, QString>>{{f.id(1), f.id(2)}}));

        // Before any target, a direction steps from the source.
        f.editor.toggleLinkMode();
        // From the source at (200, 0) the nearest node to the left is row 0 at (0, 0).
        QVERIFY(f.editor.chooseLinkTargetToward(D::Left));
        QCOMPARE(f.editor.linkTarget(), f.id(0));
        // Cancelled, the target goes with the link; a new link starts without one.
        f.editor.toggleLinkMode();
        QCOMPARE(f.editor.linkTarget(), QString());
        f.editor.toggleLinkMode();
        QCOMPARE(f.editor.linkTarget(), QString());
        // With no target yet, a walk backwards starts at the source too, so from row 1 it comes to
        // row 0.
        QVERIFY(f.editor.chooseLinkTarget(false));
        QCOMPARE(f.editor.linkTarget(), f.id(0));
        // A tap on another node links there instead, and the target goes.
        f.editor.tapNode(f.id(3));
        QCOMPARE(f.links().last(), (QPair<QString, QString>{f.id(1), f.id(3)}));
        QCOMPARE(f.editor.linkTarget(), QString());

        // A target whose node goes (an undo of its adding) is gone too.
        f.editor.addNode();
        // Keeps the id, as the node is gone from the map after the undo below and its row could
        // not be read then.
        const QString added = f.editor.selectedId();
        f.editor.tapNode(f.id(1));
        f.editor.toggleLinkMode();
        // Ends because the walk goes round all the possible targets and the added node is one of
        // them.
        while (f.editor.linkTarget() != added)
            QVERIFY(f.editor.chooseLinkTarget(true));
        f.editor.undo();
        QCOMPARE(f.map->nodes.size(), 5);
        // The source is still there, so link mode goes on; just the target that vanished is
        // cleared.
        QVERIFY(f.editor.linking());
        QCOMPARE(f.editor.linkTarget(), QString());
        checkConsistent(f);
    }

    // Alone on the map, a link has no target to go to.
    void keyboardLinkWithoutOtherNodes() {
        Fixture f({{0, 0}});
        f.editor.tapNode(f.id(0));
        f.editor.toggleLinkMode();
        QVERIFY(!f.editor.chooseLinkTarget(true));
        QVERIFY(!f.editor.chooseLinkTargetToward(EditorController::Direction::Up));
        QVERIFY(!f.editor.linkToTarget());
        // Failed attempts do not end link mode, so the link can still be cancelled by hand or
        // finished on a node added later.
        QVERIFY(f.editor.linking());
    }

    void deletingRemovesTheNodeAndItsLinks() {
        Fixture f({{0, 0}, {100, 0}, {200, 0}});
        f.map->edges = {{f.id(0), f.id(1)}, {f.id(1), f.id(2)}, {f.id(2), f.id(0)}};
        const QString gone = f.id(1);
        // Listens to the model from here on and checks, while rows are removed, that the signals
        // and row counts agree with each other.
        QAbstractItemModelTester tester(f.editor.nodes());
        f.editor.deleteSelected(); // nothing selected: nothing happens
        QCOMPARE(f.map->nodes.size(), 3);

        f.editor.tapNode(gone);
        // Link mode starts from the node about to be deleted, which has to end it.
        f.editor.toggleLinkMode();
        f.editor.deleteSelected();
        QCOMPARE(f.map->nodes.size(), 2);
        QCOMPARE(f.editor.nodes()->rowCount(), 2);
        // Rows have moved up: f.id(1) is now the node that was in row 2, so this is the old link
        // 2→0. The two links that touched the deleted node are gone.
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
        // The two numbers are a distance to move, not a position; the node starts at (0, 0), so
        // here they come to the same.
        f.editor.moveNode(f.id(0), 1e6, -5e5);
        QCOMPARE(QPointF(f.map->nodes[0].x, f.map->nodes[0].y), QPointF(1e6, -5e5));
        QVERIFY(f.editor.saveTimer().isActive());
    }

    void resizingClampsWithoutOvershoot() {
        Fixture f({{10, 20}});
        const QString id = f.id(0);
        const auto size = [&] { return QSizeF(f.map->nodes[0].w, f.map->nodes[0].h); };
        // The numbers are added to the size and the result is held within 100 by 50 and 800 by
        // 600: 140 - 100 and 64 - 100 are both too small, so the node becomes 100 by 50. The next
        // change counts from that size, which gives 105 by 55. Had the overshoot been remembered,
        // 40 + 5 would still be under the limit and nothing would move.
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
        // The five edits take about 100 ms together, less than the delay, so no save may have
        // started when they are done.
        f.editor.setSaveDelay(150);
        for (int i = 0; i < 5; ++i) {
            f.editor.setNodeText(f.id(0), QString(i + 1, u'a'));
            QTest::qWait(20);
        }
        QCOMPARE(saves.size(), 0);
        QTRY_COMPARE(saves.size(), 1);
        // Twice the delay, so a second save left over from the burst would have had time to show.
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
        // Well past the 100 ms delay: the move had started the timer, and leave must have stopped
        // it or a second save would appear.
        QTest::qWait(250);
        QCOMPARE(saves.size(), 1);

        Fixture untouched({{0, 0}});
        QSignalSpy saves2(&untouched.editor, &EditorController::saveStarted);
        const DateTime before = untouched.map->updatedAt;
        // Lets the clock move on, so that the new save time is certain to be later than the old
        // one and not in the same millisecond.
        QTest::qWait(5);
        untouched.editor.leave();
        // A map that was only looked at is saved on leaving as well.
        QCOMPARE(saves2.size(), 1);
        QTRY_VERIFY(untouched.map->updatedAt > before);
    }

    // The program's end: the editor leaves as its window closes, and the
    // services are shut down at once, with no event loop turning between.
    void anEditLeftAtQuitIsOnDiskAfterShutdown() {
        Fixture f({{0, 0}});
        f.editor.setSaveDelay(60000);
        f.editor.setNodeText(f.id(0), QStringLiteral("sparad vid avslut"));
        f.editor.leave();
        f.services.shutdown();
        // Already 0 with no waiting in between, so shutdown itself must have carried the started
        // save through.
        QCOMPARE(f.editor.pendingSaves(), 0);
        // A new repository on the same directory reads the files, so the text cannot come from
        // what the first one holds in memory.
        MapsRepo again(f.tmp.path());
        await(again.init());
        const MapPtr saved = again.byId(f.map->id);
        QVERIFY(saved);
        QCOMPARE(saved->nodes.value(0).text, QStringLiteral("sparad vid avslut"));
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
        // An invalid variant means that there is nothing to add, which is not the same as an empty
        // list. The test compares validity first and the lists afterwards.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("trimmed and lower case") << QStringList{} << "  Arbete  " << QVariant(QStringList{"arbete"});
        QTest::newRow("duplicate") << QStringList{"arbete"} << "arbete" << QVariant();
        QTest::newRow("duplicate after folding") << QStringList{"arbete"} << " ARBETE" << QVariant();
        QTest::newRow("blank") << QStringList{"a"} << "   " << QVariant();
        // The typed tag is folded to lower case but those in the list are not, so "Idé" and "idé"
        // count as two tags.
        QTest::newRow("exact comparison keeps Idé")
            << QStringList{"Idé"} << "idé" << QVariant(QStringList{"Idé", "idé"});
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
        // Set past the editor, so that clearing the list is a real change. Setting tags to what
        // they already are makes no step, as the undo table shows.
        f.map->tags = {"a", "b"};
        f.editor.setTags({});
        QVERIFY(f.map->tags.isEmpty());
        QVERIFY(f.editor.saveTimer().isActive());
    }

    void renameTrimsAndIgnoresBlank() {
        Fixture f;
        // A blank name is refused with false: the title stays and no save is scheduled.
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
        // The leading spaces, which rename would have trimmed, are there to show that the fallback
        // name is the title untouched.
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
        // The template gets ids of its own, both for the map and for its nodes, while positions
        // and tags are carried over.
        QVERIFY(t.snapshot->id != f.map->id);
        QCOMPARE(t.snapshot->nodes.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(t.snapshot->nodes[i].id != f.map->nodes[i].id);
            QCOMPARE(t.snapshot->nodes[i].x, f.map->nodes[i].x);
        }
        // Links must be rewritten to the new node ids, or the template's links would point at
        // nodes that it does not have.
        QCOMPARE(t.snapshot->edges.first().from, t.snapshot->nodes[0].id);
        QCOMPARE(t.snapshot->tags, f.map->tags);
        // The map itself is untouched and not saved.
        QVERIFY(!f.editor.saveTimer().isActive());
    }

    void noConfirmationAfterTheEditorWasLeft() {
        Fixture f({{0, 0}});
        QSignalSpy messages(&f.editor, &EditorController::message);
        // The coroutine runs at once as far as its first wait, so the editor is left while the
        // template is still being saved.
        QCoro::Task<> task = f.editor.saveAsTemplateTask("T", "");
        f.editor.leave();
        await(std::move(task));
        QCOMPARE(messages.size(), 0);
        // Leaving silences the message but does not stop the saving.
        QCOMPARE(f.state->userTemplates().size(), 1);
    }

    void undoAllGivesTheOpenedMapAndRedoAllTheEdited_data() {
        QTest::addColumn<QString>("edits");
        QTest::addColumn<int>("steps");
        QTest::newRow("add") << "add" << 1;
        QTest::newRow("add a chain from the selection") << "sel 0; add; add" << 2;
        // Node 1 is an end of links 0, 2 and 3, one of which comes from the missing node. All
        // three go with it, and undo must put them back in their old rows beside 2→0.
        QTest::newRow("delete with its links, one of them dangling") << "sel 1; del" << 1;
        QTest::newRow("delete the first node") << "sel 0; del" << 1;
        QTest::newRow("a drag is one step") << "move 0 1 1; move 0 2 2; move 0 3 3" << 1;
        QTest::newRow("two drags") << "move 0 1 1; end; move 0 2 2" << 2;
        QTest::newRow("drags of two nodes") << "move 0 1 1; move 1 1 1; move 0 1 1" << 3;
        // 100 by 50, then 800 by 600, then 793 by 600. The steps between are lost to the limits,
        // so undo must go back to the first size instead of subtracting changes.
        QTest::newRow("a resize through both limits") << "size 0 -100 -100; size 0 1000 1000; size 0 -7 0" << 1;
        QTest::newRow("move then resize") << "move 2 5 5; size 2 10 10" << 2;
        QTest::newRow("a typing run") << "text 0 a; text 0 ab; text 0 abc" << 1;
        QTest::newRow("typing runs ended by focus loss") << "text 0 a; endtext; text 0 ab" << 2;
        // Text, move and text again: the last text does not join the first, or undoing it would
        // have to reach past the move.
        QTest::newRow("typing broken by a move") << "text 0 a; move 0 5 5; text 0 ab" << 3;
        QTest::newRow("typing in two nodes") << "text 0 a; text 1 b; text 0 ab" << 3;
        QTest::newRow("a selection change ends a drag") << "move 0 1 1; sel 1; sel 0; move 0 1 1" << 2;
        QTest::newRow("nudges are steps of their own") << "sel 3; nudge 40 0; nudge 40 0; nudge 0 -8" << 3;
        QTest::newRow("link") << "sel 0; link 3" << 1;
        QTest::newRow("link that exists the other way") << "sel 0; link 2" << 0;
        QTest::newRow("link to itself") << "sel 0; link 0" << 0;
        QTest::newRow("tags and rename") << "tags a,b; rename Ny titel; rename Ny titel; tags a,b" << 2;
        // One edit here changes something: the first size, which shrinks the node to 100 by 50.
        // Moving by nothing, shrinking at the limit and setting an empty text to empty leave no
        // step.
        QTest::newRow("nothing changed by the edits") << "move 0 0 0; size 0 -1000 -1000; size 0 -1 -1; text 0" << 1;
        QTest::newRow("delete a node added in the run") << "sel 0; add; del" << 2;
        // Both nodes are selected, so their moves belong to one drag. In "drags of two nodes"
        // above they are not selected, and going from one node to another starts a new step.
        QTest::newRow("a drag of several selected nodes") << "toggle 0; toggle 2; move 0 5 5; move 2 5 5" << 1;
        QTest::newRow("two drags of several") << "toggle 0; toggle 2; move 0 5 5; end; move 0 5 5" << 2;
        QTest::newRow("a drag of an unselected node") << "toggle 0; toggle 2; move 1 5 5" << 1;
        QTest::newRow("nudging several") << "toggle 0; toggle 3; nudge 40 0; nudge 0 8" << 2;
        QTest::newRow("deleting several with their links") << "toggle 1; toggle 0; toggle 3; del" << 1;
        QTest::newRow("deleting all") << "all; del" << 1;
        QTest::newRow("deleting what a rectangle touches") << "rect -80 -10 300 5; del" << 1;
        QTest::newRow("duplicating all") << "all; dup" << 1;
        QTest::newRow("duplicating then moving the copies") << "toggle 1; toggle 2; dup; move 4 10 10" << 2;
        QTest::newRow("copy and paste with links") << "toggle 0; toggle 1; toggle 2; copypaste 500 500" << 1;
        QTest::newRow("paste of text") << "pastetext ett|två|tre" << 1;
        QTest::newRow("delete a link") << "linkrow 1; unlink" << 1;
        QTest::newRow("delete the links of a node, walking them") << "sel 1; walk; unlink; sel 1; walk; unlink" << 2;
        QTest::newRow("label a link, then change it") << "linkrow 0; label går till; label  sedan " << 2;
        QTest::newRow("a label set to what it is") << "linkrow 0; label x; label x" << 1;
        QTest::newRow("arrowheads at each end, then one off") << "linkrow 3; ends 1 1; ends 0 1" << 2;
        QTest::newRow("colour a link") << "linkrow 3; linkcolor 4; linkcolor #12ab34" << 2;
        // toggle takes node 1 out of the full selection, so colour 6 goes to the other three; the
        // last command, with no value, clears the colour of node 1. That is three steps.
        QTest::newRow("colour many nodes at once") << "all; color 2; toggle 1; color 6; sel 1; color" << 3;
        QTest::newRow("colour, label and delete, then more links")
            << "sel 0; color 1; sel 2; walk; label a; ends 0 1; unlink; sel 0; link 3; sel 3; walk back; label b"
            << 6;
        QTest::newRow("copy and paste of coloured, labelled nodes")
            << "all; color 5; linkrow 0; label hej; ends 1 0; all; copypaste 900 900" << 4;
        QTest::newRow("duplicating a labelled link") << "linkrow 3; label x; linkcolor 3; toggle 1; toggle 2; dup"
                                                     << 3;
        // The steps are add, text, move, size, delete, clearing the tags, rename, link and the
        // last add: nine. After the delete the rows have moved up, so "sel 2; link 3" links the
        // old row 3 to the node added first.
        QTest::newRow("everything") << "sel 0; add; text 4 hej; move 4 10 0; end; size 4 20 0; sel 1; del; "
                                       "tags; rename Z; sel 2; link 3; canvas; add"
                                    << 9;
    }
    void undoAllGivesTheOpenedMapAndRedoAllTheEdited() {
        QFETCH(QString, edits);
        QFETCH(int, steps);
        LinkedFixture f;
        QAbstractItemModelTester tester(f.editor.nodes());
        // The whole map as JSON, so a node or link that came back in another row would show as a
        // difference, not just a lost value.
        const QByteArray opened = content(*f.map);
        runEdits(f, edits);
        const QByteArray edited = content(*f.map);
        QCOMPARE(f.editor.undoCount(), steps);
        QCOMPARE(f.editor.canUndo(), steps > 0);

        int undone = 0;
        while (f.editor.canUndo()) {
            f.editor.undo();
            // After each single step, not just at the end, since a model or selection that went
            // wrong midway could be right again later.
            checkConsistent(f);
            ++undone;
        }
        QCOMPARE(undone, steps);
        QCOMPARE(content(*f.map), opened);
        QCOMPARE(f.editor.redoCount(), steps);

        while (f.editor.canRedo()) {
            f.editor.redo();
            checkConsistent(f);
        }
        QCOMPARE(content(*f.map), edited);
        // Having redone it all, the history must be full again and not merely empty of redo.
        QVERIFY(f.editor.canUndo() == (steps > 0));

        // And back once more: steps stay exact when walked again.
        while (f.editor.canUndo())
            f.editor.undo();
        QCOMPARE(content(*f.map), opened);
    }

    // A link is selected alone; selecting a node or the canvas clears it,
    // and the keyboard walks the links of the node it started from.
    void selectingLinks() {
        LinkedFixture f;
        QSignalSpy selection(&f.editor, &EditorController::selectionChanged);
        f.editor.tapNode(f.id(0));
        // Takes the place of the node selection instead of adding to it.
        f.editor.selectLink(3);
        QCOMPARE(f.editor.selectedLink(), 3);
        QVERIFY(!f.editor.hasSelection());
        f.editor.tapNode(f.id(2));
        QCOMPARE(f.editor.selectedLink(), -1);
        f.editor.selectLink(0);
        f.editor.tapCanvas();
        QCOMPARE(f.editor.selectedLink(), -1);
        // Rows that are no link.
        f.editor.selectLink(9);
        f.editor.selectLink(-1);
        QCOMPARE(f.editor.selectedLink(), -1);

        // Node 1's drawn links are 0→1 (row 0) and 1→2 (row 3); the one from a
        // missing node is not drawn and not walked.
        f.editor.tapNode(f.id(1));
        QList<int> walked;
        // The first step replaces node 1 as the selection by a link, so the later ones depend on
        // the editor remembering which node the walk began at. Of the node's two links the walk
        // gives rows 0 and 3 and then 0 again.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(f.editor.selectNextLink());
            walked.append(f.editor.selectedLink());
        }
        QCOMPARE(walked, (QList<int>{0, 3, 0}));
        QVERIFY(f.editor.selectNextLink(false));
        QCOMPARE(f.editor.selectedLink(), 3);
        // A node without links, or nothing selected: nothing to walk.
        f.editor.tapNode(f.id(3));
        QVERIFY(!f.editor.selectNextLink());
        f.editor.tapCanvas();
        QVERIFY(!f.editor.selectNextLink());
        // Link mode and a link's selection do not meet.
        f.editor.tapNode(f.id(0));
        f.editor.toggleLinkMode();
        f.editor.selectLink(0);
        QVERIFY(!f.editor.linking());
        QCOMPARE(f.editor.selectedLink(), 0);
        QVERIFY(selection.size() > 0);
    }

    // A click within a few pixels of a curve takes it, at any zoom (the
    // canvas gives the tolerance in map units); of two, the nearer.
    void linkAtFindsTheCurveNearAPoint_data() {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<int>("link");
        // Link 0 runs from (0,0) to (300,0), bowing 12 below the line at its middle.
        QTest::newRow("on the curve's middle") << QPointF(150, 12) << 1.0 << 0;
        QTest::newRow("a few units off") << QPointF(150, 17) << 6.0 << 0;
        QTest::newRow("too far off") << QPointF(150, 30) << 6.0 << -1;
        // Six pixels at zoom 0.25 are 6 / 0.25 = 24 units. The point is 18 below the curve, which
        // was too far with 6 units and is near enough now.
        QTest::newRow("far off at zoom 0.25 (24 units)") << QPointF(150, 30) << 24.0 << 0;
        QTest::newRow("the straight line is not the curve") << QPointF(150, 0) << 6.0 << -1;
        // The straight line from (300, 0) to (0, 200) passes about 12.8 units from this point,
        // beyond the tolerance of 8, so it is found because this link bows as well.
        QTest::newRow("near the other link (1→2)") << QPointF(145, 88) << 8.0 << 3;
        QTest::newRow("empty canvas") << QPointF(900, 900) << 8.0 << -1;
    }
    void linkAtFindsTheCurveNearAPoint() {
        QFETCH(QPointF, point);
        QFETCH(double, tolerance);
        QFETCH(int, link);
        LinkedFixture f;
        QCOMPARE(f.editor.linkAt(point, tolerance), link);
    }

    // Labels are one line and trimmed; ends are written only where the
    // user set an arrowhead; links made here carry ids.
    void linkLooks() {
        LinkedFixture f;
        f.editor.selectLink(0);
        // Line breaks become spaces, runs of spaces shrink to one and the ends are trimmed.
        f.editor.setLinkLabel(QStringLiteral("  två\nrader \r "));
        QCOMPARE(f.map->edges[0].label, QStringLiteral("två rader"));
        QCOMPARE(f.editor.linkLabel(), QStringLiteral("två rader"));
        // A longer label is cut to the limit, not refused.
        f.editor.setLinkLabel(QString(2000, u'x'));
        QCOMPARE(f.map->edges[0].label.size(), EditorController::kMaxLabelChars);
        f.editor.setLinkLabel(QStringLiteral("   "));
        QVERIFY(f.map->edges[0].label.isEmpty());

        f.editor.setLinkEnds(false, true);
        QCOMPARE(f.map->edges[0].fromEnd, QString());
        QCOMPARE(f.map->edges[0].toEnd, MapEdge::kArrow);
        QVERIFY(f.editor.linkArrowTo() && !f.editor.linkArrowFrom());
        f.editor.setLinkEnds(false, false);
        QVERIFY(f.map->edges[0].toEnd.isEmpty());
        // An end a file said "none" stays "none" while its mark does not change.
        f.map->edges[0].fromEnd = MapEdge::kNone;
        f.editor.setLinkEnds(false, true);
        QCOMPARE(f.map->edges[0].fromEnd, MapEdge::kNone);

        // New links have ids, unlike the fixture's old ones.
        QVERIFY(f.map->edges[1].id.isEmpty());
        f.editor.tapNode(f.id(0));
        f.editor.toggleLinkMode();
        f.editor.tapNode(f.id(3));
        f.editor.addNode();
        // The fixture's four, then 0→3 in row 4 by link mode, then in row 5 the link to the added
        // node, as node 0 is still selected.
        QCOMPARE(f.map->edges.size(), 6);
        QVERIFY(!f.map->edges[4].id.isEmpty() && !f.map->edges[5].id.isEmpty());
        QVERIFY(f.map->edges[4].id != f.map->edges[5].id);
        // Undoing a removed link selects it again.
        f.editor.selectLink(4);
        f.editor.deleteSelectedLink();
        QCOMPARE(f.map->edges.size(), 5);
        QCOMPARE(f.editor.selectedLink(), -1);
        f.editor.undo();
        // The link returns to its old row 4, which is what selecting it again by row rests on.
        QCOMPARE(f.editor.selectedLink(), 4);
        QCOMPARE(f.map->edges.size(), 6);
    }

    // The colour all selected nodes share, for the bar; "" when they differ.
    void selectionColor() {
        LinkedFixture f;
        f.editor.selectAll();
        f.editor.setSelectedColor(QStringLiteral("3"));
        QCOMPARE(f.editor.selectionColor(), QStringLiteral("3"));
        f.editor.tapNode(f.id(0));
        f.editor.setSelectedColor(QStringLiteral("1"));
        f.editor.selectAll();
        // Node 0 has "1" and the other three "3", so there is no common colour.
        QCOMPARE(f.editor.selectionColor(), QString());
        // Nothing changed: no step.
        const int steps = f.editor.undoCount();
        f.editor.tapNode(f.id(0));
        f.editor.setSelectedColor(QStringLiteral("1"));
        QCOMPARE(f.editor.undoCount(), steps);
    }

    // Selecting, walking and clearing links changes nothing in the file: a
    // map without any of the new keys is written byte for byte as it was.
    void aMapWithoutLooksIsWrittenAsBefore() {
        LinkedFixture f;
        const QByteArray opened = content(*f.map);
        // Each command that sets something sets what is already there: an empty label, no
        // arrowheads, no colour. So not one of them may leave a step or add a key.
        runEdits(f, "linkrow 1; sel 1; walk; walk back; canvas; linkrow 0; label; ends 0 0; linkcolor; all; color");
        QCOMPARE(f.editor.undoCount(), 0);
        QCOMPARE(content(*f.map), opened);
        // Either no id is written as a plain string pair, or the last such pair comes before
        // "edges", that is, among the nodes. The fixture's links have no id, and none may be
        // written for them.
        QVERIFY(!opened.contains("\"id\":\"") || opened.indexOf("\"edges\"") > opened.lastIndexOf("\"id\":\""));
    }

    void selectionAfterUndoAndRedo() {
        LinkedFixture f;
        // Undoing an add gives back the selection from before it, and the link
        // mode, unless its source went with the node.
        f.editor.tapNode(f.id(0));
        f.editor.addNode();
        const QString added = f.id(4);
        // The source is the node just added, so undoing the add takes the source away and link
        // mode has to end.
        f.editor.toggleLinkMode();
        QCOMPARE(f.editor.linkFrom(), added);
        f.editor.undo();
        QCOMPARE(f.editor.selectedId(), f.id(0));
        QVERIFY(!f.editor.linking());
        f.editor.redo();
        QCOMPARE(f.editor.selectedId(), added);

        // Without a selection before the add, none after undoing it.
        f.editor.tapCanvas();
        f.editor.addNode();
        f.editor.undo();
        QVERIFY(!f.editor.hasSelection());

        // A delete undone selects the node again; redone, it clears everything.
        f.editor.tapNode(f.id(2));
        f.editor.deleteSelected();
        f.editor.undo();
        QCOMPARE(f.editor.selectedId(), f.id(2));
        f.editor.toggleLinkMode();
        f.editor.redo();
        QVERIFY(!f.editor.hasSelection());
        QVERIFY(!f.editor.linking());

        // Undoing a move keeps the selection as it is.
        f.editor.tapNode(f.id(1));
        // Moves a node other than the selected one, so an undo that selected the node it touched
        // would be noticed.
        f.editor.moveNode(f.id(0), 5, 5);
        f.editor.undo();
        QCOMPARE(f.editor.selectedId(), f.id(1));
    }

    void aNewEditClearsRedo() {
        LinkedFixture f;
        QSignalSpy history(&f.editor, &EditorController::historyChanged);
        f.editor.moveNode(f.id(0), 10, 0);
        // One signal for the first move. The second joins that step, so what can be undone is the
        // same as before and there is no signal.
        QCOMPARE(history.size(), 1);
        f.editor.moveNode(f.id(0), 10, 0); // merged: no news
        QCOMPARE(history.size(), 1);
        f.editor.undo();
        QVERIFY(f.editor.canRedo());
        QVERIFY(!f.editor.canUndo());
        f.editor.setNodeText(f.id(1), QStringLiteral("ny"));
        QVERIFY(!f.editor.canRedo());
        QCOMPARE(f.editor.undoCount(), 1);
        const QByteArray now = content(*f.map);
        f.editor.redo(); // nothing to redo
        QCOMPARE(content(*f.map), now);
        QCOMPARE(f.map->nodes[0].x, 0.0);
        // The three are the first move, the undo and the text; the merged move and the redo with
        // nothing to redo add none.
        QCOMPARE(history.size(), 3);
        // An edit after an undo starts a step of its own, even of the same kind.
        f.editor.undo();
        f.editor.setNodeText(f.id(1), QStringLiteral("n"));
        f.editor.setNodeText(f.id(1), QStringLiteral("nu"));
        f.editor.undo();
        QCOMPARE(f.map->nodes[1].text, QString());
    }

    void openingAgainForgetsTheHistory() {
        LinkedFixture f;
        f.editor.moveNode(f.id(0), 10, 0);
        QSignalSpy history(&f.editor, &EditorController::historyChanged);
        f.editor.open(f.map->id);
        QVERIFY(!f.editor.canUndo());
        QCOMPARE(history.size(), 1);
        f.editor.undo();
        // With the history forgotten, this undo does nothing and the moved node stays at 10.
        QCOMPARE(f.map->nodes[0].x, 10.0);
    }

    void undoAndRedoAreSavedLikeEdits() {
        LinkedFixture f;
        QSignalSpy saves(&f.editor, &EditorController::saveStarted);
        QSignalSpy links(&f.editor, &EditorController::linksChanged);
        f.editor.setSaveDelay(80);
        f.editor.moveNode(f.id(0), 25, 0);
        QTRY_COMPARE(saves.size(), 1);
        const QString file = f.tmp.filePath(QStringLiteral("maps/%1.json").arg(f.map->id));
        // saveStarted comes before the file is written, so the file is polled. It exists already
        // from the fixture's own save, with x = 0.
        QTRY_COMPARE(Corvala::fromJson(readFile(file))->nodes[0].x, 25.0);

        // Empties the spy, so that what it holds afterwards comes from the undo and not from the
        // move.
        links.clear();
        f.editor.undo();
        QVERIFY(!links.isEmpty()); // the canvas draws again
        QCOMPARE(f.editor.nodes()->index(0).data(NodeListModel::XRole).toDouble(), 0.0);
        QVERIFY(f.editor.saveTimer().isActive());
        QCOMPARE(f.editor.saveTimer().interval(), 80);
        f.editor.redo();
        f.editor.undo(); // a burst saves once
        // With the undo above, three changes have gone by and no save has started yet; the next
        // line waits for the single one that covers them.
        QCOMPARE(saves.size(), 1);
        QTRY_COMPARE(saves.size(), 2);
        QTRY_COMPARE(Corvala::fromJson(readFile(file))->nodes[0].x, 0.0);

        // Tags and title are told to their views.
        QSignalSpy tags(&f.editor, &EditorController::tagsChanged);
        QSignalSpy title(&f.editor, &EditorController::titleChanged);
        f.editor.setTags({QStringLiteral("a")});
        f.editor.rename(QStringLiteral("Ny"));
        f.editor.undo();
        QCOMPARE(f.editor.title(), QStringLiteral("Karta"));
        f.editor.undo();
        QCOMPARE(f.editor.tags(), QStringList{QStringLiteral("plan")});
        // Once when set and once when undone; the undo of the rename in between does not signal
        // the tags.
        QCOMPARE(tags.size(), 2);
        QCOMPARE(title.size(), 2);
    }

    // A repeated id names its first node, however the rows have changed.
    void repeatedIdsNameTheFirstNodeAfterEveryChange() {
        Fixture f({{0, 0}, {100, 0}, {200, 0}});
        f.map->nodes[2].id = f.id(0); // rows 0 and 2 share an id
        const QString twin = f.id(0);
        auto xs = [&] {
            QList<double> out;
            for (const MapNode &n : f.map->nodes)
                out.append(n.x);
            return out;
        };
        f.editor.tapNode(twin);
        f.editor.moveNode(twin, 1, 0);
        QCOMPARE(xs(), (QList<double>{1, 100, 200}));
        // Added nodes keep the first one found, and link from it.
        for (int i = 0; i < 3; ++i) {
            // addNode moves the selection to the new node, so the shared id has to be tapped again
            // for the next link to start from it.
            f.editor.tapNode(twin);
            f.editor.addNode();
        }
        QCOMPARE(f.map->nodes.size(), 6);
        QCOMPARE(f.map->edges.first().from, twin);
        // The first goes: the other is now the one named.
        f.editor.tapNode(twin);
        f.editor.deleteSelected();
        f.editor.moveNode(twin, 1, 0);
        // One of the two nodes went, the first. The id now names the one that was at 200, so that
        // is moved to 201.
        QCOMPARE(xs().mid(0, 2), (QList<double>{100, 201}));
        // And back by undo, in its old row.
        f.editor.undo();
        f.editor.undo();
        f.editor.moveNode(twin, 1, 0);
        // The two undos take back the last move and the delete. Row 0 is again the node at 1, and
        // the id names it rather than its twin, so it goes to 2.
        QCOMPARE(xs().mid(0, 3), (QList<double>{2, 100, 200}));
    }

    // The history is bounded by steps and by memory; what it keeps still
    // undoes exactly, the oldest steps are the ones let go.
    void historyIsBounded() {
        Fixture f({{0, 0}});
        const qsizetype steps = EditorController::kMaxUndoSteps;
        QByteArray afterFirstHalf;
        // Half as many edits again as the history holds. With a limit of 100 that would be 150
        // edits; undoing the last 100 must give the map as it was after 50, which is the one kept
        // below.
        for (qsizetype i = 0; i < steps + steps / 2; ++i) {
            f.editor.setTags({QStringLiteral("t%1").arg(i)});
            if (i == steps / 2 - 1)
                afterFirstHalf = content(*f.map);
        }
        QCOMPARE(f.editor.undoCount(), steps);
        for (qsizetype i = 0; i < steps; ++i)
            f.editor.undo();
        QVERIFY(!f.editor.canUndo());
        QCOMPARE(content(*f.map), afterFirstHalf);

        // Large texts: the memory bound comes first.
        const QString big(4 * 1024 * 1024, u'x');
        // The text is 4 Mi characters of two bytes, 8 MiB, so twenty of them hold some 160 MiB.
        // The number at the end makes them differ, as an unchanged text is no step.
        for (int i = 0; i < 20; ++i) {
            f.editor.setNodeText(f.id(0), big + QString::number(i));
            // Without this the twenty texts would merge into one typing run and one step.
            f.editor.endTextRun();
        }
        QVERIFY(f.editor.historyBytes() <= EditorController::kMaxUndoBytes);
        QVERIFY(f.editor.undoCount() < 20);
        QVERIFY(f.editor.undoCount() >= 3);
    }

    // Shift-click, Ctrl+A and the rectangle; handles and link mode need exactly one.
    void selectingSeveral() {
        LinkedFixture f;
        f.editor.toggleNode(f.id(0));
        QCOMPARE(f.editor.selectedId(), f.id(0));
        f.editor.toggleNode(f.id(2));
        QCOMPARE(f.editor.selectedIds(), QStringList({f.id(0), f.id(2)}));
        // selectedId names a node only when exactly one is selected, which is also why link mode
        // does not start on the next line.
        QCOMPARE(f.editor.selectedId(), QString());
        f.editor.toggleLinkMode();
        QVERIFY(!f.editor.linking());
        f.editor.toggleNode(f.id(0));
        QCOMPARE(f.editor.selectedIds(), QStringList({f.id(2)}));
        f.editor.selectAll();
        QCOMPARE(f.editor.selectionCount(), 4);
        f.editor.tapNode(f.id(1));
        QCOMPARE(f.editor.selectedIds(), QStringList({f.id(1)}));
        // Boxes are 140 × 64 about their centres; touching an edge counts.
        f.editor.selectInRect(QRectF(70, 32, 160, 0));
        QCOMPARE(f.editor.selectedIds(), QStringList({f.id(0), f.id(1)}));
        // Moved one unit in from the corners that the rectangle above touched: it covers 71..221
        // by 33..133 and lies between all four boxes.
        f.editor.selectInRect(QRectF(71, 33, 150, 100));
        QCOMPARE(f.editor.selectionCount(), 0);
        f.editor.selectInRect(QRectF(310, 250, -400, -60)); // drawn up and to the left
        QCOMPARE(f.editor.selectedIds(), QStringList({f.id(2), f.id(3)}));
    }

    // Tab and Shift+Tab: one node after another in the map's order, out of
    // the canvas past either end, never stuck on a repeated id.
    void keyboardWalk_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("repeatedId"); // the last node takes the first's id
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("row"); // selected afterwards; -1 none
        QTest::newRow("none, forward: the first") << "" << true << false << true << 0;
        QTest::newRow("none, backward: the last") << "" << false << false << true << 3;
        QTest::newRow("the next") << "sel 1" << true << false << true << 2;
        QTest::newRow("the one before") << "sel 1" << false << false << true << 0;
        QTest::newRow("past the last: out") << "sel 3" << true << false << false << -1;
        QTest::newRow("before the first: out") << "sel 0" << false << false << false << -1;
        QTest::newRow("several: after the last of them") << "toggle 0; toggle 2" << true << false << true << 3;
        QTest::newRow("several: before the first of them") << "toggle 1; toggle 2" << false << false << true << 0;
        QTest::newRow("all, forward: out") << "all" << true << false << false << -1;
        QTest::newRow("link mode ends") << "sel 1; linkmode" << true << false << true << 2;
        // Row 3 carries the id of row 0. Selecting it by id would lead back to the first node and
        // the walk would go round for ever, so it is passed over and the walk leaves the canvas.
        QTest::newRow("a repeated id is skipped") << "sel 2" << true << true << false << -1;
        QTest::newRow("backward from the end past it") << "" << false << true << true << 2;
    }
    void keyboardWalk() {
        QFETCH(QString, before);
        QFETCH(bool, forward);
        QFETCH(bool, repeatedId);
        QFETCH(bool, moved);
        QFETCH(int, row);
        Fixture f({{0, 0}, {200, 0}, {400, 0}, {600, 0}});
        if (repeatedId)
            f.map->nodes[3].id = f.id(0);
        const bool linkMode = before.endsWith(u"linkmode");
        // "linkmode" is no command of runEdits, so it is cut off here and carried out by the test
        // itself.
        runEdits(f, QString(before).remove(QStringLiteral("; linkmode")));
        if (linkMode)
            f.editor.toggleLinkMode();
        QCOMPARE(f.editor.selectNextNode(forward), moved);
        QCOMPARE(f.editor.selectedIds(), row < 0 ? QStringList() : QStringList{f.id(row)});
        QVERIFY(!f.editor.linking());
        QCOMPARE(f.editor.undoCount(), 0);
    }

    // Copied from one map, pasted into another: new ids, the same layout
    // centred where asked, the links among the copied nodes only.
    void copyAndPasteBetweenMaps() {
        LinkedFixture from;
        from.map->nodes[1].text = QStringLiteral("Budget\n2027");
        from.editor.toggleNode(from.id(0));
        from.editor.toggleNode(from.id(1));
        const QString canvas = from.editor.selectionAsJsonCanvas();
        // Node 0 has no text. The two texts are joined by a blank line, so the result begins with
        // the two line breaks.
        QCOMPARE(from.editor.selectionAsText(), QStringLiteral("\n\nBudget\n2027"));

        Fixture to({{1000, 1000}});
        QVERIFY(to.editor.pasteJsonCanvas(canvas, QPointF(-500, 40)));
        QCOMPARE(to.map->nodes.size(), 3);
        // These refer into the map's own list, so nothing may be added to that map between here
        // and their last use.
        const MapNode &a = to.map->nodes[1], &b = to.map->nodes[2];
        QCOMPARE(b.text, QStringLiteral("Budget\n2027"));
        QVERIFY(a.id != from.id(0) && b.id != from.id(1) && a.id != b.id);
        QCOMPARE(QPointF(b.x - a.x, b.y - a.y), QPointF(300, 0));
        QCOMPARE(QPointF((a.x + b.x) / 2, (a.y + b.y) / 2), QPointF(-500, 40));
        // Of the four links just 0→1 has both ends among the copied nodes; it comes along,
        // rewritten to the new ids.
        QCOMPARE(to.links(), (QList<QPair<QString, QString>>{{a.id, b.id}}));
        QCOMPARE(to.editor.selectedIds(), QStringList({a.id, b.id}));

        // Not a canvas: nothing, and the text path decides.
        for (const QString &text : {QStringLiteral("hej"), QStringLiteral("{}"), QStringLiteral("[1, 2]")})
            QVERIFY(!to.editor.pasteJsonCanvas(text, {}));
        // A canvas it cannot take is not pasted as text either: the reason shows.
        QSignalSpy messages(&to.editor, &EditorController::message);
        // True means that the text was taken care of, not that something was pasted: it is a
        // canvas, though a broken one, so the caller must not go on to paste it as text.
        QVERIFY(to.editor.pasteJsonCanvas(QStringLiteral("{\"nodes\": 3}"), {}));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(to.map->nodes.size(), 3);
    }

    void pastedTextMakesOneNodePerParagraph_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("nodes");
        QTest::newRow("blank lines") << "ett\n\ntvå\nrad två\n\n\n\ntre" << QStringList{"ett", "två\nrad två", "tre"};
        // Windows line endings, and a line of just a space and a tab, still count as a blank line
        // between paragraphs; the space around each paragraph goes.
        QTest::newRow("blank lines with spaces and tabs, CRLF")
            << "\tett\r\n \t\r\ntvå  \r\n" << QStringList{"ett", "två"};
        QTest::newRow("one line") << "bara en rad" << QStringList{"bara en rad"};
        QTest::newRow("only blanks") << " \n\n\t\n" << QStringList{};
    }
    void pastedTextMakesOneNodePerParagraph() {
        QFETCH(QString, text);
        QFETCH(QStringList, nodes);
        Fixture f;
        // False when there is no paragraph to paste, so the caller can tell that nothing happened.
        QCOMPARE(f.editor.pasteText(text, QPointF(100, 100)), !nodes.isEmpty());
        QStringList texts;
        for (const MapNode &n : f.map->nodes)
            texts.append(n.text);
        QCOMPARE(texts, nodes);
        // Stacked 24 apart, about the point.
        for (qsizetype i = 1; i < f.map->nodes.size(); ++i)
            QCOMPARE(f.map->nodes[i].y - f.map->nodes[i - 1].y, MapNode::kDefaultHeight + 24);
        if (!nodes.isEmpty())
            QCOMPARE((f.map->nodes.first().y + f.map->nodes.last().y) / 2, 100.0);
    }

    void aLongPasteStopsAt500AndSaysSo() {
        Fixture f;
        QSignalSpy messages(&f.editor, &EditorController::message);
        QStringList paragraphs;
        for (int i = 0; i < 600; ++i)
            paragraphs.append(QStringLiteral("stycke %1").arg(i));
        QVERIFY(f.editor.pasteText(paragraphs.join(QStringLiteral("\n\n")), {}));
        QCOMPARE(f.map->nodes.size(), 500);
        QCOMPARE(f.map->nodes.last().text, QStringLiteral("stycke 499"));
        QCOMPARE(messages.size(), 1);
        // The message tells how many paragraphs were left out: 600 - 500 = 100.
        QVERIFY(messages.first().first().toString().contains(QStringLiteral("100")));
        f.editor.undo();
        QCOMPARE(f.map->nodes.size(), 0);
    }

    // A map larger than the loader reads is never made: a paste that would
    // make one is refused and says why, and an edit that does is not saved,
    // which the editor says, while the file keeps what was saved last.
    void aMapTooLargeToLoadIsNeverSaved() {
        Fixture f({{0, 0}});
        const QString file = f.tmp.filePath(QStringLiteral("maps/%1.json").arg(f.map->id));
        const QByteArray saved = readFile(file);
        // The number of the change that the fixture's save put in the outbox. If it is the same at
        // the end, nothing new was queued for the server either.
        const quint64 queued = f.services.maps->outbox().entry(f.map->id)->change;
        QSignalSpy messages(&f.editor, &EditorController::message);
        // The text alone has as many characters as a data file may have bytes, so with the JSON
        // around it the map is over the limit.
        const QString huge(int(kMaxDataFileBytes), u'x');

        // True although nothing is pasted: the paste was dealt with by a message.
        QVERIFY(f.editor.pasteText(huge, {}));
        QCOMPARE(f.map->nodes.size(), 1);
        QCOMPARE(messages.size(), 1);
        // takeFirst also empties the spy, so the message from the save below is counted from zero.
        QVERIFY2(messages.takeFirst().first().toString().startsWith(QStringLiteral("Texten klistrades inte in: ")),
                 "the paste says why");

        // Typing is not refused: the open map does hold the long text. It is the save started by
        // leave that is turned down.
        f.editor.setNodeText(f.map->nodes[0].id, huge);
        f.editor.leave();
        QTRY_COMPARE(messages.size(), 1);
        QVERIFY2(messages.first().first().toString().startsWith(QStringLiteral("Kartan kan inte sparas: ")),
                 qPrintable(messages.first().first().toString()));
        QTRY_COMPARE(f.editor.pendingSaves(), 0);
        QCOMPARE(readFile(file), saved);
        QCOMPARE(f.services.maps->outbox().entry(f.map->id)->change, queued);
    }

    void duplicateCopiesBesideWithLinks() {
        LinkedFixture f;
        f.editor.toggleNode(f.id(0));
        f.editor.toggleNode(f.id(1));
        f.editor.duplicateSelected();
        QCOMPARE(f.map->nodes.size(), 6);
        // Copies go 24 right and 24 down of their originals and keep their distance from each
        // other.
        QCOMPARE(QPointF(f.map->nodes[4].x, f.map->nodes[4].y), QPointF(24, 24));
        QCOMPARE(QPointF(f.map->nodes[5].x, f.map->nodes[5].y), QPointF(324, 24));
        QVERIFY(f.links().contains({f.id(4), f.id(5)}));
        QCOMPARE(f.editor.selectedIds(), QStringList({f.id(4), f.id(5)}));
        // The same nodes again: the copies go a step further, not onto the first copies.
        f.editor.tapNode(f.id(0));
        f.editor.toggleNode(f.id(1));
        f.editor.duplicateSelected();
        QCOMPARE(QPointF(f.map->nodes[6].x, f.map->nodes[6].y), QPointF(48, 48));
        QCOMPARE(QPointF(f.map->nodes[7].x, f.map->nodes[7].y), QPointF(348, 48));
    }

    void findMatchesAndWalksRound_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QList<int>>("rows");
        QTest::newRow("case ignored") << "BUDGET" << QList<int>{0, 2};
        QTest::newRow("a is not å") << "a" << QList<int>{3};
        QTest::newRow("Å finds å") << "Å" << QList<int>{1};
        QTest::newRow("o is not ö") << "kop" << QList<int>{};
        QTest::newRow("ö finds ö") << "köp" << QList<int>{1};
        QTest::newRow("empty finds nothing") << "" << QList<int>{};
        // Two of the texts do contain a space, so a blank needle is ruled out as such and does not
        // merely fail to match.
        QTest::newRow("nor does a space") << " " << QList<int>{};
    }
    void findMatchesAndWalksRound() {
        QFETCH(QString, needle);
        QFETCH(QList<int>, rows);
        Fixture f({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
        const QStringList texts{"Budget 2027", "Årets köp", "budgeten", "Plan"};
        for (int i = 0; i < 4; ++i)
            f.editor.setNodeText(f.id(i), texts[i]);
        f.editor.setFindText(needle);
        QStringList expected;
        for (int r : rows)
            expected.append(f.id(r));
        QCOMPARE(f.editor.findMatches(), expected);
        if (expected.isEmpty()) {
            QCOMPARE(f.editor.findNext(), QString());
            return;
        }
        // Two rounds show that the search starts again from the first match after the last.
        for (int round = 0; round < 2; ++round)
            for (const QString &id : expected) {
                QCOMPARE(f.editor.findNext(), id);
                QCOMPARE(f.editor.selectedId(), id);
            }
        // The walk stands on the last match, so the one before it is expected. With a single match
        // the index is -1, value falls back to its second argument, and the search stays on that
        // match.
        QCOMPARE(f.editor.findPrevious(), expected.value(expected.size() - 2, expected.last()));
    }

    // Matches follow edits while the field is open.
    void findFollowsEdits() {
        Fixture f({{0, 0}, {100, 0}});
        f.editor.setFindText(QStringLiteral("idé"));
        QVERIFY(f.editor.findMatches().isEmpty());
        f.editor.setNodeText(f.id(1), QStringLiteral("En idé"));
        // The needle was not set again; the edit alone brought the match.
        QCOMPARE(f.editor.findMatches(), QStringList({f.id(1)}));
        f.editor.tapNode(f.id(1));
        f.editor.deleteSelected();
        QVERIFY(f.editor.findMatches().isEmpty());
    }

    void nonNumbersNeverReachTheMap() {
        LinkedFixture f;
        const QByteArray before = content(*f.map);
        // One bad coordinate is enough to refuse the whole call: the 1 beside it is not applied
        // and no step is made.
        f.editor.moveNode(f.id(0), qQNaN(), 1);
        f.editor.resizeNode(f.id(0), 1, qInf());
        QCOMPARE(content(*f.map), before);
        QVERIFY(!f.editor.canUndo());
    }
};

// Runs the tests on a QCoreApplication, which needs no display but does provide the event loop
// that the save timers and the waits use.
QTEST_GUILESS_MAIN(TestEditorController)
#include "tst_editor_controller.moc"
