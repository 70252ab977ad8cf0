// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// The one curve every link is drawn with, in the editor, the exported
// pictures and the thumbnails: a quadratic Bézier from the `from` centre to
// the `to` centre whose control point is the midpoint moved by 0.08 of the
// length along the quarter-turned direction.
struct LinkCurve {
    // A link's look at zoom 1 (canvas units): its line, and the glow under
    // it, a stroke this wide blurred with this sigma.
    static constexpr double kLineWidth = 2.2;
    static constexpr double kGlowWidth = 8;
    static constexpr double kGlowSigma = 4;

    QPointF from, control, to;

    static QPointF controlPoint(QPointF from, QPointF to);
    static LinkCurve between(QPointF from, QPointF to) { return {from, controlPoint(from, to), to}; }

    // The point at `t` from 0 (`from`) to 1 (`to`), and the direction of
    // travel there (not of unit length; zero for a link of no length).
    QPointF pointAt(double t) const;
    QPointF tangentAt(double t) const;
    // A rectangle that holds the whole curve: its three points' bounds.
    QRectF bounds() const;
    // The curve as a painter path (QPainterPath; the core does not draw).
    template <typename Path>
    Path path() const {
        Path p(from);
        p.quadTo(control, to);
        return p;
    }

    // The distance from `p` to the curve (a close approximation: the curve
    // taken as short straight pieces).
    double distanceTo(QPointF p) const;
    // Where the curve crosses the edge of `box` around its `to` end (or its
    // `from` end): the t of the last point (first) outside it; 1 (0) when
    // the box holds no part of the curve, and 0.5 when it holds all of it.
    double leavesBox(const QRectF &box, bool atTo) const;

    // An arrowhead's size at zoom 1: from its tip back along the curve, and across.
    static constexpr double kArrowLength = 13;
    static constexpr double kArrowWidth = 11;
    // The three corners of the arrowhead at an end whose node has `box`:
    // the tip where the curve meets the box, pointing along the curve.
    struct Arrow {
        QPointF tip, left, right;
    };
    // A smaller one (a thumbnail's) takes its own size.
    Arrow arrowAt(const QRectF &box, bool atTo, double length = kArrowLength, double width = kArrowWidth) const;

    // A link the map draws: the rows of its two nodes in `map.nodes`.
    struct Ends {
        int from = -1, to = -1;
        qsizetype edge = -1;
    };
    // The links whose both ends name a node, in edge order. Where a file
    // repeats an id, the first node of it is the one linked, as everywhere
    // in the editor.
    static QList<Ends> linksOf(const Corvala &map);
};
