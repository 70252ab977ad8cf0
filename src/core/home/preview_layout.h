// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"
#include "models/link_curve.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

// Where a thumbnail draws a map: the whole map scaled into the area less an
// inset, centred, without an upper limit on the scale.
struct PreviewLayout {
    static constexpr double kGridStep = 14;
    static constexpr double kMarkWidth = 18;
    static constexpr double kMarkHeight = 10;

    double scale = 1;
    QPointF offset;      // a map point p is drawn at p * scale + offset
    QList<QRectF> marks; // one per node, in node order
    QList<LinkCurve> links; // one per edge whose ends both exist, in edge order
    // The marks' colours (JSON Canvas colours, "" for the plain look), one
    // per mark; empty when no node has one.
    QStringList markColors;
    // The links' own look, one per link; empty when no link has any.
    struct LinkLook {
        QString color;
        bool arrowFrom = false, arrowTo = false;
        bool labelled = false;
        int from = -1, to = -1; // the marks at its ends
    };
    QList<LinkLook> linkLooks;

    static PreviewLayout compute(const Corvala &map, QSizeF area, double inset);
    QPointF place(QPointF mapPoint) const { return mapPoint * scale + offset; }
};
