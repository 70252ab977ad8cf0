// SPDX-License-Identifier: Apache-2.0

#include "home/preview_layout.h"
#include "models/link_curve.h"
#include "test_support.h"

#include <QTest>

class TestPreviewLayout : public QObject {
    Q_OBJECT

private slots:
    void linkCurve() {
        // Bends to the left of the direction of travel (y grows downwards).
        QCOMPARE(LinkCurve::controlPoint({0, 0}, {100, 0}), QPointF(50, 8));
        QCOMPARE(LinkCurve::controlPoint({100, 0}, {0, 0}), QPointF(50, -8));
        QCOMPARE(LinkCurve::controlPoint({0, 0}, {0, 50}), QPointF(-4, 25));
        // A link to itself has no length and stays on its node.
        QCOMPARE(LinkCurve::controlPoint({7, 9}, {7, 9}), QPointF(7, 9));
    }

    // Which nodes a map's links join: both ends must name a node, and where
    // a file repeats an id the first node of it is linked.
    void linksOf_data() {
        QTest::addColumn<QList<MapNode>>("nodes");
        QTest::addColumn<QList<MapEdge>>("edges");
        QTest::addColumn<QList<QPoint>>("rows"); // (from, to) of each link drawn
        QTest::addColumn<QList<int>>("edgesDrawn");
        const QList<MapNode> abc{node("a", 0, 0), node("b", 100, 0), node("c", 0, 100)};
        QTest::newRow("plain") << abc << QList<MapEdge>{{"a", "b"}, {"b", "c"}} << QList<QPoint>{{0, 1}, {1, 2}}
                               << QList<int>{0, 1};
        QTest::newRow("missing ends") << abc << QList<MapEdge>{{"a", "gone"}, {"gone", "b"}, {"c", "a"}, {"", ""}}
                                      << QList<QPoint>{{2, 0}} << QList<int>{2};
        QTest::newRow("to itself") << abc << QList<MapEdge>{{"b", "b"}} << QList<QPoint>{{1, 1}} << QList<int>{0};
        QTest::newRow("repeated id") << QList<MapNode>{node("a", 0, 0), node("b", 100, 0), node("a", 500, 500),
                                                       node("b", -500, 0)}
                                     << QList<MapEdge>{{"a", "b"}, {"b", "a"}} << QList<QPoint>{{0, 1}, {1, 0}}
                                     << QList<int>{0, 1};
        QTest::newRow("no nodes") << QList<MapNode>{} << QList<MapEdge>{{"a", "b"}} << QList<QPoint>{} << QList<int>{};
    }
    void linksOf() {
        QFETCH(QList<MapNode>, nodes);
        QFETCH(QList<MapEdge>, edges);
        QFETCH(QList<QPoint>, rows);
        QFETCH(QList<int>, edgesDrawn);
        Corvala map;
        map.nodes = nodes;
        map.edges = edges;
        QList<QPoint> gotRows;
        QList<int> gotEdges;
        for (const LinkCurve::Ends &e : LinkCurve::linksOf(map)) {
            gotRows.append({e.from, e.to});
            gotEdges.append(int(e.edge));
        }
        QCOMPARE(gotRows, rows);
        QCOMPARE(gotEdges, edgesDrawn);
    }

    // The curve stays within its bounds (the canvas builds only the links
    // whose bounds meet the screen) and runs from one end to the other.
    void aCurveLiesWithinItsBounds() {
        for (const auto &[from, to] :
             {std::pair(QPointF(0, 0), QPointF(300, 40)), std::pair(QPointF(10, 500), QPointF(-80, -20)),
              std::pair(QPointF(7, 9), QPointF(7, 9))}) {
            const LinkCurve c = LinkCurve::between(from, to);
            QCOMPARE(c.pointAt(0), from);
            QCOMPARE(c.pointAt(1), to);
            const QRectF b = c.bounds().adjusted(-1e-9, -1e-9, 1e-9, 1e-9);
            for (int i = 0; i <= 64; ++i)
                QVERIFY(b.contains(c.pointAt(i / 64.0)));
        }
    }

    // A thumbnail links the same node as the editor where a file repeats an id.
    void previewLinksTheFirstNodeOfAnId() {
        Corvala map;
        map.nodes = {node("a", -100, 0), node("b", 100, 0), node("a", 0, 200)};
        map.edges = {{"b", "a"}};
        const auto layout = PreviewLayout::compute(map, {300, 130}, 18);
        QCOMPARE(layout.links.size(), 1);
        QCOMPARE(layout.links[0].from, layout.place({100, 0}));
        QCOMPARE(layout.links[0].to, layout.place({-100, 0}));
    }

    void previewOfAnEmptyMapHasNothing() {
        Corvala map;
        const auto layout = PreviewLayout::compute(map, {300, 130}, 18);
        QVERIFY(layout.marks.isEmpty());
        QVERIFY(layout.links.isEmpty());
    }

    void previewCentresAndScalesWithoutLimit() {
        Corvala map;
        map.nodes = {node("a", 0, 0, 10, 10)};
        // One small node: scaled up until it fills the height less the insets.
        const auto one = PreviewLayout::compute(map, {300, 130}, 18);
        QCOMPARE(one.scale, (130.0 - 36) / 10);
        QCOMPARE(one.marks.size(), 1);
        QCOMPARE(one.marks[0].center(), QPointF(150, 65));
        QCOMPARE(one.marks[0].size(), QSizeF(18, 10)); // fixed, whatever the scale

        map.nodes = {node("a", -100, 0), node("b", 100, 40), node("c", 0, -50)};
        map.edges = {{"a", "b"}, {"b", "missing"}, {"c", "c"}};
        const auto three = PreviewLayout::compute(map, {300, 130}, 18);
        // Box: x -170..170 (340 wide), y -82..72 (154 high).
        QCOMPARE(three.scale, std::min((300.0 - 36) / 340, (130.0 - 36) / 154));
        const QRectF box(three.place({-170, -82}), three.place({170, 72}));
        QVERIFY(qAbs(box.center().x() - 150) < 1e-9);
        QVERIFY(qAbs(box.center().y() - 65) < 1e-9);
        // The link to a missing node is left out; the self-link is a point.
        QCOMPARE(three.links.size(), 2);
        QCOMPARE(three.links[0].from, three.marks[0].center());
        QCOMPARE(three.links[0].to, three.marks[1].center());
        QCOMPARE(three.links[1].control, three.marks[2].center());
    }

    void previewOfAFlatMapDoesNotDivideByZero() {
        Corvala map;
        map.nodes = {node("a", 0, 0, 0, 0), node("b", 0, 0, 0, 0)};
        const auto layout = PreviewLayout::compute(map, {200, 100}, 18);
        QVERIFY(std::isfinite(layout.scale));
        QVERIFY(QRectF(0, 0, 200, 100).contains(layout.marks[0].center()));
    }
};

QTEST_GUILESS_MAIN(TestPreviewLayout)
#include "tst_preview_layout.moc"
