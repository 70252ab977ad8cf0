// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "models/corvala.h"

#include <QHash>
#include <QList>
#include <QRectF>

// Where the map's boxes lie, in cells of a fixed grid, so that the nodes near
// a point or a rectangle are found without a pass over the map: each frame of
// a gesture over a map of thousands asks. Kept by the node list, which moves a
// box's cells when its node moves and builds all again, when next asked,
// after rows came or went.
class NodeIndex {
public:
    // Rows may have changed: built again when next asked.
    void invalidate() { m_valid = false; }
    // The box of `row` changed.
    void moved(const Corvala &map, int row);
    // The rows whose box may meet `rect` (map units), in ascending order:
    // every row whose box does, perhaps a few more (callers test their own).
    QList<int> candidates(const Corvala &map, const QRectF &rect) const;

    static constexpr double kCell = 256;

private:
    struct Span {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool wide = false; // too large or not finite: always a candidate
    };
    static Span spanOf(const MapNode &n);
    void build(const Corvala &map) const;
    void add(int row, const Span &span) const;
    void remove(int row, const Span &span) const;

    mutable bool m_valid = false;
    mutable qsizetype m_rows = 0;
    mutable QHash<quint64, QList<int>> m_cells;
    mutable QList<Span> m_spans;
    mutable QList<int> m_wide;
};
