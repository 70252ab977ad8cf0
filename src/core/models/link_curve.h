// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QPointF>

// The one curve every link is drawn with, in the editor and in thumbnails: a
// quadratic Bézier from the `from` centre to the `to` centre whose control
// point is the midpoint moved by 0.08 of the length along the quarter-turned
// direction.
namespace LinkCurve {

QPointF controlPoint(QPointF from, QPointF to);

} // namespace LinkCurve
