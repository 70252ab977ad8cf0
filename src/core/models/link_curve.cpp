// SPDX-License-Identifier: Apache-2.0

#include "link_curve.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

// Bends a link into a quadratic curve and answers geometric questions about it. Points, tangents
// and bounds come straight from the three stored points, and the distance, box and arrow
// calculations build on them. An arrow first finds the t where the curve leaves the node's box,
// then takes its tip and direction there. Separately, edges are resolved from node ids to rows.
QPointF LinkCurve::controlPoint(QPointF from, QPointF to) {
    const QPointF d = to - from;
    double length = std::hypot(d.x(), d.y());
    // Ends that coincide would divide by zero; with 1 the normal is zero and the control point
    // falls on them.
    if (length == 0)
        length = 1;
    // From (0, 0) to (100, 0) the normal is (0, 1) and the control point (50, 8); swapping the
    // ends bends the curve the other way.
    const QPointF normal(-d.y() / length, d.x() / length);
    return (from + to) / 2 + normal * (0.08 * length);
}

QPointF LinkCurve::pointAt(double t) const {
    const double u = 1 - t;
    return u * u * from + 2 * u * t * control + t * t * to;
}

QPointF LinkCurve::tangentAt(double t) const {
    const double u = 1 - t;
    return 2 * u * (control - from) + 2 * t * (to - control);
}

QRectF LinkCurve::bounds() const {
    const double left = std::min({from.x(), control.x(), to.x()});
    const double right = std::max({from.x(), control.x(), to.x()});
    const double top = std::min({from.y(), control.y(), to.y()});
    const double bottom = std::max({from.y(), control.y(), to.y()});
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

double LinkCurve::distanceTo(QPointF p) const {
    constexpr int kPieces = 32;
    double best = std::numeric_limits<double>::infinity();
    QPointF a = from;
    for (int i = 1; i <= kPieces; ++i) {
        const QPointF b = pointAt(double(i) / kPieces);
        const QPointF ab = b - a, ap = p - a;
        const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
        // Clamping measures to the piece itself, not to the endless line through it.
        const double t = len2 > 0 ? std::clamp((ap.x() * ab.x() + ap.y() * ab.y()) / len2, 0.0, 1.0) : 0.0;
        const QPointF q = a + ab * t - p;
        best = std::min(best, std::hypot(q.x(), q.y()));
        a = b;
    }
    return best;
}

double LinkCurve::leavesBox(const QRectF &box, bool atTo) const {
    const auto inside = [&](double t) { return box.contains(pointAt(t)); };
    // Inside near the end, outside towards the other: halve the gap.
    double in = atTo ? 1 : 0, out = atTo ? 0 : 1;
    if (!inside(in))
        return in;
    if (inside(0.5))
        return 0.5;
    out = 0.5;
    // `in` stays inside and `out` outside; 24 halvings shrink the gap from 0.5 to about 3e-8.
    for (int i = 0; i < 24; ++i) {
        const double mid = (in + out) / 2;
        (inside(mid) ? in : out) = mid;
    }
    return out;
}

LinkCurve::Arrow LinkCurve::arrowAt(const QRectF &box, bool atTo, double length, double width) const {
    const double t = leavesBox(box, atTo);
    const QPointF tip = pointAt(t);
    QPointF dir = tangentAt(t);
    const double len = std::hypot(dir.x(), dir.y());
    dir = len > 0 ? dir / len : QPointF(1, 0);
    // The tangent runs towards `to`, so the arrow at `from` needs it reversed.
    if (!atTo)
        dir = -dir;
    const QPointF back = tip - dir * length, across(-dir.y(), dir.x());
    return {tip, back + across * (width / 2), back - across * (width / 2)};
}

QList<LinkCurve::Ends> LinkCurve::linksOf(const Corvala &map) {
    QHash<QString, int> rows;
    rows.reserve(map.nodes.size());
    // Going backwards lets the first node with a repeated id overwrite the later ones.
    for (int i = int(map.nodes.size()) - 1; i >= 0; --i)
        rows.insert(map.nodes[i].id, i);
    QList<Ends> out;
    out.reserve(map.edges.size());
    for (qsizetype e = 0; e < map.edges.size(); ++e) {
        const auto from = rows.constFind(map.edges[e].from);
        const auto to = rows.constFind(map.edges[e].to);
        if (from != rows.cend() && to != rows.cend())
            out.append({*from, *to, e});
    }
    return out;
}
