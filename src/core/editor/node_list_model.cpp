// SPDX-License-Identifier: Apache-2.0

#include "node_list_model.h"

// Presents the shared map's nodes as a flat list and keeps the grid index in step with them. Rows
// are added and taken out here, between the begin and end calls, while changes to a node's fields
// are made by the caller first and then announced. The index is updated before each signal,
// because VisibleNodesModel answers such signals by asking rowsNear() at once.
NodeListModel::NodeListModel(QObject *parent) : QAbstractListModel(parent) {}

void NodeListModel::reset(MapPtr map) {
    beginResetModel();
    m_map = std::move(map);
    // The new map may have as many nodes as the old one, which the index's own count check could
    // not tell apart.
    m_index.invalidate();
    endResetModel();
    emit countChanged();
}

// Needs a map to be set, and a row from 0 to count(), where count() appends.
void NodeListModel::insert(int row, const MapNode &node) {
    // Announced before the map holds it, so views never see a row early.
    beginInsertRows({}, row, row);
    m_map->nodes.insert(row, node);
    m_index.invalidate();
    endInsertRows();
    emit countChanged();
}

void NodeListModel::removed(int row) {
    // Called before the node leaves the map, so views see consistent rows.
    beginRemoveRows({}, row, row);
    m_map->nodes.removeAt(row);
    m_index.invalidate();
    endRemoveRows();
    emit countChanged();
}

void NodeListModel::geometryChanged(int row) {
    // Before anyone hears of it: they may look the node up.
    if (m_map)
        m_index.moved(*m_map, row);
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {XRole, YRole, WidthRole, HeightRole});
}

// Text has no part in the box lookup, so the index is left alone.
void NodeListModel::textChanged(int row) {
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {TextRole});
}

void NodeListModel::colorChanged(int row) {
    const QModelIndex i = index(row);
    emit dataChanged(i, i, {ColorRole});
}

int NodeListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant NodeListModel::data(const QModelIndex &index, int role) const {
    if (!m_map || !index.isValid() || index.row() >= m_map->nodes.size())
        return {};
    const MapNode &n = m_map->nodes.at(index.row());
    switch (role) {
    case IdRole: return n.id;
    case TextRole: return n.text;
    case XRole: return n.x;
    case YRole: return n.y;
    case WidthRole: return n.w;
    case HeightRole: return n.h;
    case ColorRole: return n.color;
    default: return {};
    }
}

QHash<int, QByteArray> NodeListModel::roleNames() const {
    return {{IdRole, "nodeId"}, {TextRole, "text"},   {XRole, "nodeX"},
            {YRole, "nodeY"},   {WidthRole, "nodeW"}, {HeightRole, "nodeH"}, {ColorRole, "nodeColor"}};
}
