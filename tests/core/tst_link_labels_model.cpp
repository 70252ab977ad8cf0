// SPDX-License-Identifier: Apache-2.0

// The labelled links the canvas gives a label view, followed through the
// edits that change them, with the model tester watching every change.
#include "editor/link_labels_model.h"
#include "editor/map_canvas.h"
#include "state_fixture.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Three nodes in a row, 400 apart, and the links a→b ("första"), b→c
// (no label) and a→c ("tredje").
struct Fixture : StateFixture {
    // Members are destroyed in reverse order, so the labels go before the editor they were given.
    // Keep the editor declared first.
    EditorController editor;
    LinkLabelsModel labels;
    MapPtr map;

    Fixture() {
        map = Corvala::empty(QStringLiteral("Etiketter"));
        map->nodes = {node(QStringLiteral("a"), 0, 0), node(QStringLiteral("b"), 400, 0),
                      node(QStringLiteral("c"), 800, 0)};
        // A link's number is its place in this list, which is what selectLink(), linkMiddle() and
        // the link role use below.
        map->edges = {MapEdge{QStringLiteral("a"), QStringLiteral("b")},
                      MapEdge{QStringLiteral("b"), QStringLiteral("c")},
                      MapEdge{QStringLiteral("a"), QStringLiteral("c")}};
        map->edges[0].label = QStringLiteral("första");
        map->edges[2].label = QStringLiteral("tredje");
        // The save has to finish before open() below asks for the map by its id.
        await(state->save(map));
        editor.setState(state);
        // QVERIFY would only return from this constructor and let the test run on without a map,
        // so a failed open ends the run.
        if (!editor.open(map->id))
            qFatal("the map did not open");
        labels.setEditor(&editor);
    }
    // The wait runs before any member is destroyed, so the editor is still there to finish its
    // saves. It handles events meanwhile and gives up after kEventGuardMs.
    ~Fixture() {
        // A destructor cannot fail the test; the data folder goes with the run.
        if (!QTest::qWaitFor([this] { return editor.pendingSaves() == 0; }, kEventGuardMs))
            qWarning("the map's last save did not finish");
    }

    // Reads the labels through data(), as a view would, in row order; the order is part of what
    // the tests compare.
    QStringList shown() const {
        QStringList out;
        for (int row = 0; row < labels.rowCount(); ++row)
            out.append(labels.data(labels.index(row), LinkLabelsModel::LabelRole).toString());
        return out;
    }
    QVariant role(int row, int role) const { return labels.data(labels.index(row), role); }
    // Canvas units around the map point (x, y).
    static QRectF around(double x, double y, double half) {
        // Canvas coordinates are map coordinates shifted by kCentre. Around (200, 0) with half
        // 100, the rectangle covers map x from 100 to 300 and y from -100 to 100.
        return QRectF(MapCanvas::kCentre + x - half, MapCanvas::kCentre + y - half, 2 * half, 2 * half);
    }
};

} // namespace

class TestLinkLabelsModel : public QObject {
    Q_OBJECT

private slots:
    void rolesOfEachLabel() {
        Fixture f;
        // The tester checks the model's signals and indexes as they come and reports a breach as a
        // test failure. It is declared after the fixture, so it goes before the model it watches.
        QAbstractItemModelTester tester(&f.labels, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(f.shown(), QStringList({"första", "tredje"}));
        QCOMPARE(f.role(0, LinkLabelsModel::LinkRole).toInt(), 0);
        // Row and link numbers differ: link 1 has no label and so no row, which puts link 2 in row
        // 1.
        QCOMPARE(f.role(1, LinkLabelsModel::LinkRole).toInt(), 2);
        const QPointF middle = f.editor.linkMiddle(0);
        QCOMPARE(f.role(0, LinkLabelsModel::XRole).toDouble(), middle.x());
        QCOMPARE(f.role(0, LinkLabelsModel::YRole).toDouble(), middle.y());
        QCOMPARE(f.role(0, LinkLabelsModel::SelectedRole).toBool(), false);
        const QHash<int, QByteArray> names = f.labels.roleNames();
        QCOMPARE(names.value(LinkLabelsModel::LabelRole), QByteArray("label"));
        QCOMPARE(names.value(LinkLabelsModel::XRole), QByteArray("labelX"));
    }

    // The edits that change a label, its place, the selection or the set
    // of labels; each leaves the rows as the map now says.
    void followsTheEdits_data() {
        // An edit is a small script: steps are split at ";" and words at a space, the first word
        // naming the step. A label given here can therefore hold neither character.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a label given") << "label 1 andra" << QStringList({"första", "andra", "tredje"});
        QTest::newRow("a label taken away") << "label 0" << QStringList({"tredje"});
        QTest::newRow("a label changed") << "label 2 sista" << QStringList({"första", "sista"});
        QTest::newRow("a node moved") << "move b" << QStringList({"första", "tredje"});
        QTest::newRow("a link selected") << "select 2" << QStringList({"första", "tredje"});
        QTest::newRow("a labelled link deleted") << "delete 0" << QStringList({"tredje"});
        // A single undo must bring the label back, so setting a label has to count as one step in
        // the editor.
        QTest::newRow("undone") << "label 0;undo" << QStringList({"första", "tredje"});
        QTest::newRow("off") << "off" << QStringList();
        QTest::newRow("the view away from them") << "view 5000" << QStringList();
        // The middle of a and b, at x 0 and 400, is 200, inside the view's 100 to 300. The middle
        // of a and c is 400, outside it.
        QTest::newRow("the view on one") << "view 200" << QStringList({"första"});
    }
    void followsTheEdits() {
        QFETCH(QString, edit);
        QFETCH(QStringList, shown);
        Fixture f;
        QAbstractItemModelTester tester(&f.labels, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QString &step : edit.split(u';')) {
            const QStringList w = step.split(u' ');
            // A first word that matches no branch is passed over, so a new kind of step needs a
            // branch of its own.
            if (w[0] == u"label") {
                f.editor.selectLink(w[1].toInt());
                // The label goes to the selected link, hence the selection first. With no third
                // word, value(2) gives an empty string, which takes the label away; w[2] would be
                // out of range.
                f.editor.setLinkLabel(w.value(2));
            } else if (w[0] == u"move") {
                f.editor.tapNode(w[1]);
                f.editor.moveNode(w[1], 0, 300);
            } else if (w[0] == u"select") {
                f.editor.selectLink(w[1].toInt());
            } else if (w[0] == u"delete") {
                f.editor.selectLink(w[1].toInt());
                f.editor.deleteSelectedLink();
            } else if (w[0] == u"undo") {
                f.editor.undo();
            } else if (w[0] == u"off") {
                f.labels.setEnabled(false);
            } else if (w[0] == u"view") {
                f.labels.setViewRect(Fixture::around(w[1].toDouble(), 0, 100));
            }
        }
        QCOMPARE(f.shown(), shown);
        // Each row stands where its link's middle now is, and only the
        // selected link's row says it is selected.
        for (int row = 0; row < f.labels.rowCount(); ++row) {
            // The link is asked of the row, not assumed from the table, so the checks hold
            // whatever numbers the links have after a delete.
            const int link = f.role(row, LinkLabelsModel::LinkRole).toInt();
            const QPointF middle = f.editor.linkMiddle(link);
            QCOMPARE(f.role(row, LinkLabelsModel::XRole).toDouble(), middle.x());
            QCOMPARE(f.role(row, LinkLabelsModel::YRole).toDouble(), middle.y());
            // After "select 2", row 0 must say false and row 1 true.
            QCOMPARE(f.role(row, LinkLabelsModel::SelectedRole).toBool(), link == f.editor.selectedLink());
        }
    }

    // A drag moves the labels in their rows: the views stay.
    void aDragKeepsTheRows() {
        Fixture f;
        QAbstractItemModelTester tester(&f.labels, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies start after the fixture has set the editor, so only signals from the drag are
        // counted.
        QSignalSpy reset(&f.labels, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&f.labels, &QAbstractItemModel::dataChanged);
        f.editor.tapNode(QStringLiteral("b"));
        for (int i = 0; i < 5; ++i)
            f.editor.moveNode(QStringLiteral("b"), 10, 10);
        // A reset would make a view throw away its items and build them again at each step of the
        // drag.
        QCOMPARE(reset.count(), 0);
        // How many signals each step sends is left open; only that the move was announced matters.
        QVERIFY(changed.count() > 0);
        QCOMPARE(f.shown(), QStringList({"första", "tredje"}));
    }
};

// The tests need an event loop for the saves but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestLinkLabelsModel)
#include "tst_link_labels_model.moc"
