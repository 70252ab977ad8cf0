// SPDX-License-Identifier: Apache-2.0

#include "visible_nodes_model.h"

#include "editor/map_canvas.h"

// Filters the node list down to the rows that get a view. The visible rectangle is widened into a
// covered area, the nodes meeting it are counted against the limit, and the filter then works from
// that stored area and the resulting overview flag. Both are set together in refresh, while a new
// kept id affects neither and just runs the filter again.
VisibleNodesModel::VisibleNodesModel(QObject *parent) : QSortFilterProxyModel(parent) {
    // A moved or resized node arrives as dataChanged, and the proxy filters that row again only
    // while this is on.
    setDynamicSortFilter(true);
    connect(this, &QAbstractItemModel::rowsInserted, this, &VisibleNodesModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &VisibleNodesModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &VisibleNodesModel::countChanged);
}

void VisibleNodesModel::setNodes(NodeListModel *nodes) {
    if (nodes == m_nodes)
        return;
    if (m_nodes)
        disconnect(m_nodes, nullptr, this, nullptr);
    m_nodes = nodes;
    m_filtered = false;
    setSourceModel(nodes);
    if (nodes) {
        // A node added or removed may tip the balance between views and overview.
        connect(nodes, &QAbstractItemModel::rowsInserted, this, &VisibleNodesModel::refresh);
        connect(nodes, &QAbstractItemModel::rowsRemoved, this, &VisibleNodesModel::refresh);
        connect(nodes, &QAbstractItemModel::modelReset, this, &VisibleNodesModel::refresh);
    }
    emit nodesChanged();
    refresh();
}

void VisibleNodesModel::setViewRect(const QRectF &rect) {
    if (rect == m_view)
        return;
    m_view = rect;
    emit viewRectChanged();
    // Still inside the covered area: nothing to create or drop, unless the
    // zoom changed enough that the area is far too big for the screen.
    const bool inside = m_covered.contains(rect);
    // A view 1000 wide covers 1300. Zooming in refreshes once the width falls under about 667,
    // since 667 * 1.3 * 1.5 is about 1300.
    const bool muchSmaller = rect.width() * (1 + 2 * kReach) * 1.5 < m_covered.width();
    if (!inside || muchSmaller || m_covered.isNull())
        refresh();
}

void VisibleNodesModel::setKeepId(const QString &id) {
    if (id == m_keepId)
        return;
    m_keepId = id;
    emit keepIdChanged();
    invalidateFilter();
}

void VisibleNodesModel::setLimit(int limit) {
    if (limit == m_limit)
        return;
    m_limit = limit;
    emit limitChanged();
    refresh();
}

bool VisibleNodesModel::meets(int sourceRow) const {
    const QModelIndex i = m_nodes->index(sourceRow);
    const double x = i.data(NodeListModel::XRole).toDouble(), y = i.data(NodeListModel::YRole).toDouble();
    const double w = i.data(NodeListModel::WidthRole).toDouble(), h = i.data(NodeListModel::HeightRole).toDouble();
    // The frame around the box, with room for handles and glow.
    const QRectF frame(MapCanvas::kCentre + x - w / 2 - 40, MapCanvas::kCentre + y - h / 2 - 40, w + 80, h + 80);
    return frame.intersects(m_covered);
}

void VisibleNodesModel::refresh() {
    m_covered = m_view.adjusted(-m_view.width() * kReach, -m_view.height() * kReach, m_view.width() * kReach,
                                m_view.height() * kReach);
    int meeting = 0;
    if (m_nodes) {
        // Only the nodes near the area can meet it: the node list's index has them.
        const QRectF near = m_covered.adjusted(-40, -40, 40, 40).translated(-MapCanvas::kCentre, -MapCanvas::kCentre);
        const QList<int> rows = m_nodes->rowsNear(near);
        for (qsizetype i = 0; i < rows.size() && meeting <= m_limit; ++i)
            meeting += meets(rows[i]);
    }
    const bool overview = meeting > m_limit;
    const bool changed = overview != m_overview;
    m_overview = overview;
    // In the overview the kept node alone passes wherever the view is: a
    // pan in it filters nothing again.
    if (changed || !overview || !m_filtered)
        invalidateFilter();
    m_filtered = true;
    if (changed)
        emit overviewChanged();
}

bool VisibleNodesModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (!m_nodes || m_view.isEmpty())
        return false;
    // Tested ahead of overview and area, so the kept node stays even when it is scrolled far off
    // screen.
    if (!m_keepId.isEmpty() && m_nodes->index(sourceRow).data(NodeListModel::IdRole).toString() == m_keepId)
        return true;
    return !m_overview && meets(sourceRow);
}
