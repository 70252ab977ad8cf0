// SPDX-License-Identifier: Apache-2.0

// The node list's index of boxes: whatever moves, comes or goes, every box
// that meets an area is among the rows it names.
#include "editor/node_list_model.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

QRectF boxOf(const MapNode &n) { return {n.x - n.w / 2, n.y - n.h / 2, n.w, n.h}; }

// Rows not named though their box meets `area`.
QList<int> missed(const NodeListModel &model, const Corvala &map, const QRectF &area) {
    const QList<int> named = model.rowsNear(area);
    QList<int> out;
    for (int i = 0; i < map.nodes.size(); ++i)
        if (boxOf(map.nodes[i]).intersects(area) && !named.contains(i))
            out.append(i);
    return out;
}

MapNode node(double x, double y, double w = 160, double h = 60) {
    MapNode n;
    n.id = QStringLiteral("n%1_%2").arg(x).arg(y);
    n.x = x, n.y = y, n.w = w, n.h = h;
    return n;
}

} // namespace

class TestNodeIndex : public QObject {
    Q_OBJECT

private slots:
    // Boxes scattered over a large area, some huge or far out, then moved
    // (across cells, by less than a cell, to far away and back), added and
    // removed; after each change areas of every size are asked about.
    void namesEveryBoxThatMeetsAnArea() {
        QRandomGenerator rng(7);
        MapPtr map = Corvala::empty(QStringLiteral("Index"));
        for (int i = 0; i < 400; ++i)
            map->nodes.append(node(rng.bounded(8000.0) - 4000, rng.bounded(8000.0) - 4000));
        map->nodes.append(node(0, 0, 800, 600));             // over many cells
        map->nodes.append(node(3e9, -3e9));                 // far beyond the grid
        map->nodes.append(node(std::numeric_limits<double>::quiet_NaN(), 0));
        NodeListModel model;
        model.reset(map);
        const auto check = [&](const char *when) {
            for (int k = 0; k < 60; ++k) {
                const double size = std::pow(10, rng.bounded(4.0));
                const QRectF area(rng.bounded(9000.0) - 4500, rng.bounded(9000.0) - 4500, size, size * 0.6);
                const QList<int> lost = missed(model, *map, area);
                if (!lost.isEmpty())
                    QFAIL(qPrintable(QStringLiteral("%1: row %2 missed in (%3, %4, %5)")
                                         .arg(when)
                                         .arg(lost.first())
                                         .arg(area.x())
                                         .arg(area.y())
                                         .arg(area.width())));
            }
            // Right at a box's edge, and a point inside it.
            const MapNode &n = map->nodes[17];
            QVERIFY(model.rowsNear(QRectF(boxOf(n).bottomRight(), QSizeF(0, 0))).contains(17));
            QVERIFY(model.rowsNear(QRectF(QPointF(n.x, n.y), QSizeF(0, 0))).contains(17));
        };
        check("as read");
        const struct {
            int row;
            double dx, dy;
        } moves[] = {{17, 3, 2}, {17, 700, -900}, {3, 1e8, 0}, {3, -1e8, 0}, {400, 5000, 5000}, {401, -3e9, 3e9}};
        for (const auto &m : moves) {
            map->nodes[m.row].x += m.dx;
            map->nodes[m.row].y += m.dy;
            model.geometryChanged(m.row);
            check("after a move");
        }
        map->nodes[17].w = 800;
        model.geometryChanged(17);
        check("after a resize");
        model.insert(0, node(-10, -10));
        check("after an insert");
        map->nodes[1].x += 1000;
        model.geometryChanged(1);
        check("after an insert and a move");
        model.removed(5);
        check("after a removal");
    }
};

QTEST_MAIN(TestNodeIndex)
#include "tst_node_index.moc"
