// SPDX-License-Identifier: Apache-2.0

#include "link_curve.h"

#include <cmath>

// Bends a link sideways: (0,0) to (100,0) gives (50,8), and coinciding ends give their shared
// point.
QPointF LinkCurve::controlPoint(QPointF from, QPointF to) {
    const QPointF d = to - from;
    double length = std::hypot(d.x(), d.y());
    if (length == 0)
        length = 1;
    const QPointF normal(-d.y() / length, d.x() / length);
    return (from + to) / 2 + normal * (0.08 * length);
}
