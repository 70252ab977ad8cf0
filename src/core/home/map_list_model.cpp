// SPDX-License-Identifier: Apache-2.0

#include "home/map_list_model.h"

#include "app_state.h"
#include "home/home_controller.h"

#include <QSet>

// Keeps a row list, m_maps, in step with the state's maps as narrowed by the search text. A change
// of state or text only schedules a refresh; the refresh filters anew, then either resets the
// model or hands over to applyChanges, which edits the rows step by step. Rows are matched by the
// map's address, not its content, so a map edited in place keeps its row and is announced through
// dataChanged.
MapListModel::MapListModel(QObject *parent) : QAbstractListModel(parent) {}

void MapListModel::setState(AppState *state) {
    if (m_state == state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::changed, this, &MapListModel::scheduleRefresh);
    // Direct, so that the rows belong to the new state before stateChanged is heard.
    refresh();
    emit stateChanged();
}

void MapListModel::setSearchText(const QString &text) {
    if (m_searchText == text)
        return;
    m_searchText = text;
    scheduleRefresh();
    emit searchTextChanged();
}

void MapListModel::prepareSearch() {
    if (m_state)
        m_search.prepare(m_state->allMaps());
}

void MapListModel::scheduleRefresh() {
    // One queued refresh serves all requests made before it runs, since it reads the state and the
    // search text only then.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &MapListModel::refresh, Qt::QueuedConnection);
}

void MapListModel::refresh() {
    // Cleared first, so that a change arriving while this refresh emits its signals queues another
    // one instead of being lost.
    m_refreshPending = false;
    const MapList next = m_search.filter(m_state ? m_state->maps() : MapList(), m_searchText);
    const int oldCount = count();

    QSet<const Corvala *> nextSet;
    nextSet.reserve(next.size());
    for (const MapPtr &m : next)
        nextSet.insert(m.get());
    qsizetype kept = 0;
    for (const MapPtr &m : m_maps)
        kept += nextSet.contains(m.get());

    // Resets when fewer than half of the new rows are already shown: for 10 new rows, 4 kept means
    // a reset and 5 means single changes. An empty new list never resets (0 < 0 is false); its
    // rows are removed instead.
    if (kept * 2 < next.size()) {
        beginResetModel();
        m_maps = next;
        endResetModel();
    } else {
        applyChanges(next);
    }
    // Titles, tags and dates may have changed in place.
    if (!m_maps.isEmpty())
        emit dataChanged(index(0), index(int(m_maps.size()) - 1));
    if (count() != oldCount)
        emit countChanged();
}

// Turns m_maps into next, with each change made between its begin and end calls as Qt's models
// require. For example, [A, B, C, D] to [A, D, E] removes rows 1 to 2 in one run, finds A and D in
// place and inserts E at row 2.
void MapListModel::applyChanges(const MapList &next) {
    QSet<const Corvala *> nextSet;
    for (const MapPtr &m : next)
        nextSet.insert(m.get());

    // Removals, as contiguous runs from the end.
    for (qsizetype i = m_maps.size() - 1; i >= 0;) {
        if (nextSet.contains(m_maps[i].get())) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !nextSet.contains(m_maps[first - 1].get()))
            --first;
        // Working from the end leaves the numbers of the rows still to be checked unchanged.
        beginRemoveRows({}, int(first), int(i));
        m_maps.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Then each position in turn: already right, moved up from further down,
    // or new.
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i < m_maps.size() && m_maps[i] == next[i])
            continue;
        qsizetype found = -1;
        // Rows before i already match next, so the map can only be further down. [A, B, C] to [C,
        // A, B] thus takes a single move, of row 2 to row 0.
        for (qsizetype j = i + 1; j < m_maps.size(); ++j)
            if (m_maps[j] == next[i]) {
                found = j;
                break;
            }
        if (found >= 0) {
            beginMoveRows({}, int(found), int(found), {}, int(i));
            m_maps.move(found, i);
            endMoveRows();
        } else {
            beginInsertRows({}, int(i), int(i));
            m_maps.insert(i, next[i]);
            endInsertRows();
        }
    }
}

int MapListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_maps.size()); }

QVariant MapListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Corvala &map = *m_maps.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: return Corvala::shown(map.title);
    case IdRole: return map.id;
    case NodeCountRole: return int(map.nodes.size());
    case EdgeCountRole: return int(map.edges.size());
    case TagsRole: return map.tags;
    case TrashedRole: return map.trashed;
    // "Today" is judged when the view reads the role, so the text is as fresh as the last read.
    case DateTextRole: return HomeController::dateText(map.updatedAt, DateTime::nowLocal());
    case MapRole: return QVariant::fromValue(MapRef(m_maps.at(index.row())));
    }
    return {};
}

QHash<int, QByteArray> MapListModel::roleNames() const {
    return {{IdRole, "mapId"},  {TitleRole, "title"},     {NodeCountRole, "nodeCount"}, {EdgeCountRole, "edgeCount"},
            {TagsRole, "tags"}, {TrashedRole, "trashed"}, {DateTextRole, "dateText"},   {MapRole, "map"}};
}
