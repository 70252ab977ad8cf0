// SPDX-License-Identifier: Apache-2.0

#include "link_curve.h"

#include <QHash>
#include <algorithm>
#include <cmath>

QPointF LinkCurve::controlPoint(QPointF from, QPointF to) {
    const QPointF d = to - from;
    double length = std::hypot(d.x(), d.y());
    if (length == 0)
        length = 1;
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

QList<LinkCurve::Ends> LinkCurve::linksOf(const Corvala &map) {
    QHash<QString, int> rows;
    rows.reserve(map.nodes.size());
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
