/*
 * Serves a list of maps to item views, one row per map, from a cached copy of the list the state
 * hands out. Change signals are merged into one queued refresh, which compares the new list with
 * the cached rows and then either reports changed data or resets the model. The row count comes
 * from that cache alone, so it matches what the views were last told.
 */
#include "map_list_model.h"

#include "app_state.h"

MapListModel::MapListModel(QObject *parent) : QAbstractListModel(parent) {}

void MapListModel::setState(AppState *state) {
    if (m_state == state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::changed, this, &MapListModel::scheduleRefresh);
    refresh();
    emit stateChanged();
}

void MapListModel::scheduleRefresh() {
    // The flag is cleared as refresh starts, so a change signalled after that queues a new one.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &MapListModel::refresh, Qt::QueuedConnection);
}

void MapListModel::refresh() {
    m_refreshPending = false;
    MapList next = m_state ? m_state->maps() : MapList();

    // The same maps in the same order: only their content may have changed,
    // and the view keeps its place.
    const bool sameRows = std::equal(next.begin(), next.end(), m_maps.begin(), m_maps.end());
    // Rows are compared by shared pointer: a map edited in place is the same row, while an equal
    // map in another instance forces a reset.
    if (sameRows) {
        m_maps = std::move(next);
        if (!m_maps.isEmpty())
            emit dataChanged(index(0), index(int(m_maps.size()) - 1));
        return;
    }
    const int oldCount = count();
    beginResetModel();
    m_maps = std::move(next);
    endResetModel();
    if (count() != oldCount)
        emit countChanged();
}

int MapListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_maps.size());
}

QVariant MapListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Corvala &map = *m_maps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return map.title;
    case IdRole: return map.id;
    case NodeCountRole: return int(map.nodes.size());
    case EdgeCountRole: return int(map.edges.size());
    case TagsRole: return map.tags;
    case TrashedRole: return map.trashed;
    }
    return {};
}

QHash<int, QByteArray> MapListModel::roleNames() const {
    return {{IdRole, "mapId"},         {TitleRole, "title"},   {NodeCountRole, "nodeCount"},
            {EdgeCountRole, "edgeCount"}, {TagsRole, "tags"}, {TrashedRole, "trashed"}};
}
