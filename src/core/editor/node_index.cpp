// SPDX-License-Identifier: Apache-2.0

#include "node_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A box over more cells than this is looked up with the wide ones.
constexpr qint64 kMaxCells = 64;
// Beyond this, coordinates are not worth a cell.
constexpr double kFar = 1e7;

// Sorts boxes into a grid of square cells, each listing the rows whose box touches it, so a
// rectangle is answered from the cells it overlaps. Each row's span of cells is remembered, which
// lets a moved row be taken out of its old cells after the map already holds the new box. Rows
// with a wide span stay out of the grid and join each grid answer. The first lookup after an
// invalidation builds everything, so even the const lookup may write to the shared tables.
quint64 cellKey(int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); }

} // namespace

// The node's x and y are the middle of its box. With x 0 and w 100 the edges are -50 and 50, and
// with the slack the box takes columns -1 to 0.
NodeIndex::Span NodeIndex::spanOf(const MapNode &n) {
    Span s;
    const double l = n.x - n.w / 2, t = n.y - n.h / 2, r = n.x + n.w / 2, b = n.y + n.h / 2;
    // Written as a negated test so that NaN, which fails every comparison, also ends up wide. It
    // also keeps the later conversions to int in range.
    if (!(std::abs(l) < kFar && std::abs(t) < kFar && std::abs(r) < kFar && std::abs(b) < kFar) || r < l || b < t) {
        s.wide = true;
        return s;
    }
    // A unit of slack each way: callers test their own rounding of the box.
    s.x0 = int(std::floor((l - 1) / kCell));
    s.y0 = int(std::floor((t - 1) / kCell));
    s.x1 = int(std::floor((r + 1) / kCell));
    s.y1 = int(std::floor((b + 1) / kCell));
    // Multiplied in 64 bits, since a box near the far limits spans about 78000 cells each way. 8
    // by 8 cells still go in the grid, 9 by 8 are wide.
    s.wide = qint64(s.x1 - s.x0 + 1) * (s.y1 - s.y0 + 1) > kMaxCells;
    return s;
}

void NodeIndex::add(int row, const Span &s) const {
    if (s.wide) {
        m_wide.append(row);
        return;
    }
    for (int x = s.x0; x <= s.x1; ++x)
        for (int y = s.y0; y <= s.y1; ++y)
            m_cells[cellKey(x, y)].append(row);
}

// Needs the very span the row was added with; any other would leave the row behind in old cells.
void NodeIndex::remove(int row, const Span &s) const {
    if (s.wide) {
        m_wide.removeOne(row);
        return;
    }
    for (int x = s.x0; x <= s.x1; ++x)
        for (int y = s.y0; y <= s.y1; ++y) {
            const quint64 key = cellKey(x, y);
            auto it = m_cells.find(key);
            if (it == m_cells.end())
                continue;
            it->removeOne(row);
            // Empty cells are dropped because candidates() weighs the size of its area against the
            // number of cells held.
            if (it->isEmpty())
                m_cells.remove(key);
        }
}

void NodeIndex::build(const Corvala &map) const {
    m_cells.clear();
    m_wide.clear();
    m_rows = map.nodes.size();
    m_spans.resize(m_rows);
    for (qsizetype i = 0; i < m_rows; ++i) {
        m_spans[i] = spanOf(map.nodes[i]);
        add(int(i), m_spans[i]);
    }
    m_valid = true;
}

// Follows one box while the rows keep their numbers. If the grid is stale or the count differs, it
// only marks the grid for rebuilding.
void NodeIndex::moved(const Corvala &map, int row) {
    if (!m_valid || m_rows != map.nodes.size() || row < 0 || row >= m_rows) {
        m_valid = false;
        return;
    }
    const Span now = spanOf(map.nodes[row]);
    const Span &was = m_spans[row];
    if (now.wide == was.wide && now.x0 == was.x0 && now.y0 == was.y0 && now.x1 == was.x1 && now.y1 == was.y1)
        return;
    // `was` refers into m_spans, so the old cells must be cleared before the new span is stored.
    remove(row, was);
    add(row, now);
    m_spans[row] = now;
}

QList<int> NodeIndex::candidates(const Corvala &map, const QRectF &rect) const {
    if (!m_valid || m_rows != map.nodes.size())
        build(map);
    QList<int> out;
    const QRectF r = rect.normalized();
    const bool finite = std::abs(r.left()) < kFar && std::abs(r.top()) < kFar && std::abs(r.right()) < kFar
                        && std::abs(r.bottom()) < kFar;
    const int x0 = finite ? int(std::floor(r.left() / kCell)) : 0, x1 = finite ? int(std::floor(r.right() / kCell)) : 0;
    const int y0 = finite ? int(std::floor(r.top() / kCell)) : 0, y1 = finite ? int(std::floor(r.bottom() / kCell)) : 0;
    // An area of more cells than there are boxes is cheaper walked whole.
    if (!finite || qint64(x1 - x0 + 1) * (y1 - y0 + 1) > std::max<qint64>(m_cells.size(), 16)) {
        out.resize(m_rows);
        std::iota(out.begin(), out.end(), 0);
        return out;
    }
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const auto it = m_cells.constFind(cellKey(x, y));
            if (it != m_cells.cend())
                out.append(*it);
        }
    out.append(m_wide);
    // A box lying in several of the cells was collected once for each; sorting brings the repeats
    // together for unique() and gives the promised order.
    std::sort(out.begin(), out.end());
    const auto end = std::unique(out.begin(), out.end());
    out.resize(end - out.begin());
    return out;
}
