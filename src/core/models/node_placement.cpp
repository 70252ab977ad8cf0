// SPDX-License-Identifier: Apache-2.0

#include "models/node_placement.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace NodePlacement {
namespace {

// Pushes past a dense map take one step per node met: beyond this many the
// group goes right of everything instead.
constexpr int kMaxPushes = 64;

// The shift that pushes `group` right (or down) past each node it meets in turn.
std::optional<QPointF> push(QRectF group, const QList<MapNode> &nodes, bool right) {
    QPointF moved;
    for (int step = 0; step < kMaxPushes; ++step) {
        double far = -std::numeric_limits<double>::infinity();
        for (const MapNode &n : nodes) {
            const QRectF box = boxOf(n);
            if (box.intersects(group))
                far = std::max(far, right ? box.right() : box.bottom());
        }
        // Still minus infinity: no box meets the group where it now stands, so the sum of the
        // pushes is the answer.
        if (!std::isfinite(far))
            return moved;
        // Measured from the group's current edge: with its left at 0 and the farthest box met
        // ending at 80, it moves 104. The next round tests the new place, where other nodes may
        // lie.
        const QPointF d = right ? QPointF(far + kGap - group.left(), 0) : QPointF(0, far + kGap - group.top());
        group.translate(d);
        moved += d;
    }
    return std::nullopt;
}

} // namespace

QRectF boxOf(const MapNode &node) { return {node.x - node.w / 2, node.y - node.h / 2, node.w, node.h}; }

QPointF clearShift(const QRectF &group, const QList<MapNode> &nodes) {
    const std::optional<QPointF> right = push(group, nodes, true);
    // A zero shift means the first round met nothing, so the way down need not be tried.
    if (right && right->isNull())
        return {};
    const std::optional<QPointF> down = push(group, nodes, false);
    if (right && down)
        return right->manhattanLength() <= down->manhattanLength() ? *right : *down;
    if (right || down)
        return right ? *right : *down;
    // Both ways ran out of pushes; right of the union of all boxes there is nothing left to meet.
    QRectF all;
    for (const MapNode &n : nodes)
        all |= boxOf(n);
    return {all.right() + kGap - group.left(), 0};
}

void separateCoinciding(QList<MapNode> &nodes) {
    QSet<QPair<qint64, qint64>> centres;
    QList<qsizetype> moved;
    QRectF others;
    QSizeF cell;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const MapNode &n = nodes[i];
        // Centres are compared in whole units, so 9.8 and 10.2 count as the same place.
        const QPair<qint64, qint64> centre{std::llround(n.x), std::llround(n.y)};
        if (centres.contains(centre)) {
            moved.append(i);
            // Every cell takes the largest width and height among the moved nodes, so neighbours
            // in the grid cannot overlap.
            cell = cell.expandedTo({n.w, n.h});
        } else {
            centres.insert(centre);
            others |= boxOf(n);
        }
    }
    if (moved.isEmpty())
        return;
    // A roughly square grid: five moved nodes give three columns, in rows of three and two.
    const qsizetype columns = qsizetype(std::ceil(std::sqrt(double(moved.size()))));
    const double left = others.right() + kGap, top = others.top();
    for (qsizetype k = 0; k < moved.size(); ++k) {
        MapNode &n = nodes[moved[k]];
        // x and y are centres, hence the half cell. With cells of 160 by 60 and three columns, k =
        // 4 lands at left + 264, top + 114.
        n.x = left + double(k % columns) * (cell.width() + kGap) + cell.width() / 2;
        n.y = top + double(k / columns) * (cell.height() + kGap) + cell.height() / 2;
    }
}

} // namespace NodePlacement
