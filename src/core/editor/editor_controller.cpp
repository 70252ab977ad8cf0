// SPDX-License-Identifier: Apache-2.0

#include "editor_controller.h"

#include "app_state.h"
#include "models/json_canvas.h"
#include "models/link_curve.h"
#include "models/map_merge.h"
#include "models/node_placement.h"
#include "services/user_templates_repo.h"
#include "util/corvala_error.h"
#include "util/data_file.h"
#include "util/failure.h"
#include "util/log.h"
#include "util/start_detached.h"
#include "util/text_match.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

// Edits the open map in place. A typical command finds rows through indexOf, changes m_map, tells
// the node model and the listeners, hands a Step to record for undo, and restarts the save timer.
// setSelection keeps selected nodes, the selected link and link mode consistent, and closes the
// running undo step when something changes. undo and redo play Steps back through apply, while
// another device's change comes in through takeServerChange and becomes a Step too. open has to
// find the map first; without one the commands do nothing.
EditorController::EditorController(QObject *parent) : QObject(parent) {
    // Single shot with a restart in scheduleSave makes the save wait until changes pause for the
    // whole interval, rather than run at a fixed rhythm while the user types or drags.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &EditorController::flushSave);
    // Yields a value from 0 up to but not including 1, which suggestNewPos turns into an angle.
    // Whatever replaces it has to keep to that range to stay within one turn.
    randomFraction = [] { return QRandomGenerator::global()->generateDouble(); };
    // These three connections come before those to updateMatches and updateConflicts. Qt calls
    // direct slots in the order they were connected, so the row index behind indexOf is brought up
    // to date before updateMatches asks it for rows. A single inserted row may extend the index; a
    // removal or reset discards it.
    connect(&m_nodes, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsChanged(first, first == last); });
    connect(&m_nodes, &QAbstractItemModel::rowsRemoved, this, [this] { rowsChanged(0, false); });
    connect(&m_nodes, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(0, false); });
    // Matches follow every change of the nodes while the find field is open.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_nodes, signal, this, &EditorController::updateMatches);
    connect(&m_nodes, &QAbstractItemModel::modelReset, this, &EditorController::updateMatches);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_nodes, signal, this, &EditorController::updateConflicts);
    connect(&m_nodes, &QAbstractItemModel::modelReset, this, &EditorController::updateConflicts);
    // A node moved or resized (every step of a drag) changes neither: no pass over the map then.
    connect(&m_nodes, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                // An empty role list means that anything may have changed, so it must not count as
                // geometry; all_of alone would answer true for it and the updates below would be
                // skipped.
                const bool geometry = !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) {
                    return role == NodeListModel::XRole || role == NodeListModel::YRole
                           || role == NodeListModel::WidthRole || role == NodeListModel::HeightRole;
                });
                if (geometry)
                    return;
                updateMatches();
                updateConflicts();
            });
}

void EditorController::updateConflicts() {
    QStringList copies;
    if (m_map)
        for (const MapNode &n : m_map->nodes)
            if (!n.conflictOf.isEmpty())
                copies.append(n.id);
    // Text edits run this pass as well, so listeners are told only when the list of copies
    // differs. Without a map the list is empty, which clears what the former map left.
    if (copies == m_conflicts)
        return;
    m_conflicts = copies;
    emit conflictsChanged();
}

void EditorController::setFindText(const QString &text) {
    if (text == m_findText)
        return;
    m_findText = text;
    // A new search has no current match. Resetting the index before updateMatches keeps it from
    // carrying the old match over into the new result.
    m_findIndex = -1;
    updateMatches();
    // updateMatches stays silent when the new text finds the same nodes, or none again, so the
    // changed text has to be announced here.
    emit findChanged();
}

void EditorController::updateMatches() {
    QStringList matches;
    if (m_map && !m_findText.trimmed().isEmpty())
        for (qsizetype i = 0; i < m_map->nodes.size(); ++i)
            if (textContains(m_map->nodes[i].text, m_findText) && indexOf(m_map->nodes[i].id) == i)
                matches.append(m_map->nodes[i].id);
    if (matches == m_findMatches)
        return;
    // The current match stays current while it still matches.
    const QString current = m_findIndex >= 0 && m_findIndex < m_findMatches.size() ? m_findMatches[m_findIndex] : QString();
    m_findMatches = matches;
    m_findIndex = current.isEmpty() ? -1 : int(matches.indexOf(current));
    emit findChanged();
}

QString EditorController::findNext() { return goToMatch(1); }
QString EditorController::findPrevious() { return goToMatch(-1); }

QString EditorController::goToMatch(int step) {
    if (m_findMatches.isEmpty())
        return {};
    const int n = int(m_findMatches.size());
    // Without a current match, forward starts at the first and backward at the last. Otherwise the
    // step wraps round; the second "+ n" is needed because % keeps the sign in C++. With 3
    // matches, going back from 0 gives (-1 % 3 + 3) % 3 = 2.
    m_findIndex = m_findIndex < 0 ? (step > 0 ? 0 : n - 1) : ((m_findIndex + step) % n + n) % n;
    const QString id = m_findMatches[m_findIndex];
    setSelection({id}, std::nullopt);
    emit findChanged();
    return id;
}

// However the screen goes away, even with the window closing, the map is saved.
EditorController::~EditorController() { leave(); }

void EditorController::setState(AppState *state) {
    if (m_state == state)
        return;
    // The old state is disconnected first, so a change it still announces cannot reach a
    // controller that now works with another one.
    if (m_state)
        disconnect(m_state, &AppState::mapReplacedFromServer, this, nullptr);
    m_state = state;
    if (m_state)
        connect(m_state, &AppState::mapReplacedFromServer, this, &EditorController::takeServerChange);
    emit stateChanged();
    // The map id can arrive before the state. open then only remembers the id and finds nothing,
    // and the search is made again here once there is a state to look in.
    if (!m_mapId.isEmpty() && !m_map)
        open(m_mapId);
}

void EditorController::setSaveDelay(int ms) {
    if (ms == m_saveTimer.interval())
        return;
    m_saveTimer.setInterval(ms);
    emit saveDelayChanged();
}

// Makes the map with this id the edited one and starts with an empty history, selection and
// search. The answer is false when no map was found; m_mapId keeps the id even so, which lets
// setState try again later.
bool EditorController::open(const QString &mapId) {
    m_mapId = mapId;
    MapPtr found;
    if (m_state) {
        // Whatever the gallery shows: trashed maps open too.
        for (const MapList &list : {m_state->activeMaps(), m_state->trashedMaps()})
            for (const MapPtr &m : list)
                if (!found && m->id == mapId)
                    found = m;
    }
    m_map = found;
    m_selection.clear();
    m_findText.clear();
    m_findIndex = -1;
    m_linkFrom.reset();
    m_saveTimer.stop();
    // leave saves just once per opened map. Clearing the flag lets the map opened now be saved
    // when it is left in turn.
    m_left = false;
    // Steps name nodes and links by row number, and those rows mean nothing in another map.
    clearHistory();
    m_nodes.reset(m_map);
    emit mapChanged();
    emit titleChanged();
    emit tagsChanged();
    emit selectionChanged();
    emit linksChanged();
    emit findChanged();
    return bool(m_map);
}

// The first row of each id, kept while nodes are only appended (adding is
// the common change, and a long session adds many), made again after any
// other change of the rows.
int EditorController::indexOf(const QString &id) const {
    if (!m_map)
        return -1;
    const QList<MapNode> &nodes = m_map->nodes;
    // The index holds for one map object and one row count. Either differing means it was built
    // for something else, so it is rebuilt on the next lookup instead of on each change.
    if (m_rowsOf != m_map.get() || m_rowsCount != nodes.size()) {
        m_rows.clear();
        m_rows.reserve(nodes.size());
        // Going from the last row to the first lets an earlier node overwrite a later one with the
        // same id. For the ids a, b, a the index ends with a at row 0.
        for (qsizetype i = nodes.size() - 1; i >= 0; --i)
            m_rows.insert(nodes[i].id, int(i));
        m_rowsOf = m_map.get();
        m_rowsCount = nodes.size();
    }
    const auto it = m_rows.constFind(id);
    return it == m_rows.cend() ? -1 : *it;
}

void EditorController::rowsChanged(int first, bool appended) {
    if (!m_map || m_rowsOf != m_map.get())
        return;
    // Extends the index in place for one row added right at its end, which spares a full rebuild
    // for each new node. An insertion further up shifts the rows after it, so that case takes the
    // other branch.
    if (appended && first == m_rowsCount && first < m_map->nodes.size()) {
        // An earlier row of the same id stays the one found.
        if (!m_rows.contains(m_map->nodes[first].id))
            m_rows.insert(m_map->nodes[first].id, first);
        ++m_rowsCount;
    } else {
        // Discarding is no more than forgetting which map the index belongs to; the next indexOf
        // sees the mismatch and builds it again.
        m_rowsOf = nullptr;
    }
}

// The selection is either nodes, possibly with a link being drawn from one, or a single link, or
// nothing. Repeated ids are dropped, and a link row is reset to -1 when it is past the end, when
// nodes are selected or when link mode is on.
void EditorController::setSelection(QStringList selected, std::optional<QString> linkFrom, int link) {
    selected.removeDuplicates();
    if (!m_map || link >= m_map->edges.size() || !selected.isEmpty() || linkFrom)
        link = -1;
    const bool linkChanged = linkFrom != m_linkFrom;
    // A target belongs to the link it was chosen for, and goes with its node.
    const QString target = linkChanged || indexOf(m_linkTarget) < 0 ? QString() : m_linkTarget;
    // Returning before closeStep matters: selecting what is already selected, as can happen during
    // a drag or while typing, does not split the running undo step in two.
    if (selected == m_selection && !linkChanged && target == m_linkTarget && link == m_link)
        return;
    // A changed selection ends the running undo step, so moving a node, selecting another and
    // coming back gives separate steps.
    closeStep();
    const bool selectedLinkChanged = link != m_link;
    m_selection = std::move(selected);
    m_linkFrom = std::move(linkFrom);
    m_linkTarget = target;
    m_link = link;
    emit selectionChanged();
    // The local variable has the signal's name and hides it, so the call has to go through this.
    emit this->selectedLinkChanged();
    if (linkChanged || selectedLinkChanged)
        emit linksChanged();
}

// Gives the colour shared by all selected nodes. An empty string stands for several cases: nothing
// is selected, the colours differ, or the shared colour is itself empty.
QString EditorController::selectionColor() const {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return {};
    const QString first = m_map->nodes[rows.first()].color;
    for (const int row : rows)
        if (m_map->nodes[row].color != first)
            return {};
    return first;
}

MapEdge EditorController::newLink(const QString &from, const QString &to, const MapEdge &look) const {
    MapEdge e = MapEdge{from, to}.withLookOf(look);
    // The id is set after the look was taken over and is new each time, so a pasted or duplicated
    // link does not share the id of the one it was modelled on.
    e.id = Corvala::newId();
    return e;
}

// Finds the row in the edge list of the link nearest to the point, or -1 when none lies within the
// tolerance.
int EditorController::linkAt(const QPointF &point, double tolerance) const {
    if (!m_map)
        return -1;
    int best = -1;
    double bestDistance = 0;
    for (const LinkCurve::Ends &e : LinkCurve::linksOf(*m_map)) {
        const MapNode &a = m_map->nodes[e.from], &b = m_map->nodes[e.to];
        const LinkCurve curve = LinkCurve::between({a.x, a.y}, {b.x, b.y});
        // A cheap test first: the curve's distance is worked out only when the point lies in its
        // bounds, widened by the tolerance on each side so that a near miss just outside them
        // still counts.
        if (!curve.bounds().adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point))
            continue;
        const double d = curve.distanceTo(point);
        // "<=" lets the later of two equally near links win. If both lie 3 away and the tolerance
        // is 5, the one that comes last in linksOf is returned.
        if (d <= tolerance && (best < 0 || d <= bestDistance)) {
            best = int(e.edge);
            bestDistance = d;
        }
    }
    return best;
}

void EditorController::selectLink(int row) {
    if (!m_map || row < 0 || row >= m_map->edges.size())
        return;
    // A link chosen directly has no node from which it was reached. Clearing the anchor makes
    // selectNextLink answer false until a single node is selected again.
    m_linkWalk.clear();
    setSelection({}, std::nullopt, row);
}

// Walks through the links of one node. Selecting a link empties the node selection, so the node is
// remembered in m_linkWalk and serves as the anchor for the following steps. False means that
// there is no anchor or that it has no links.
bool EditorController::selectNextLink(bool forward) {
    if (!m_map)
        return false;
    const QString anchor = !selectedId().isEmpty() ? selectedId() : m_link >= 0 ? m_linkWalk : QString();
    if (anchor.isEmpty())
        return false;
    QList<int> rows;
    for (const LinkCurve::Ends &e : LinkCurve::linksOf(*m_map))
        if (m_map->nodes[e.from].id == anchor || m_map->nodes[e.to].id == anchor)
            rows.append(int(e.edge));
    if (rows.isEmpty())
        return false;
    int row;
    if (m_link < 0 || !rows.contains(m_link)) {
        row = forward ? rows.first() : rows.last();
    } else {
        const int at = int(rows.indexOf(m_link));
        // Adding the size before % keeps the index from going negative: with 3 links, a step back
        // from the first gives (0 - 1 + 3) % 3 = 2, the last one.
        row = rows[(at + (forward ? 1 : -1) + rows.size()) % rows.size()];
    }
    setSelection({}, std::nullopt, row);
    // Set after the selection changed, since the selection is what made the anchor necessary: from
    // now on selectedId is empty and this is the one trace of the node.
    m_linkWalk = anchor;
    return true;
}

// Gives the point halfway along the curve's parameter. The origin is returned for a row out of
// range or a link with a missing end, so the answer alone does not tell failure from a link
// centred at (0, 0).
QPointF EditorController::linkMiddle(int row) const {
    if (!m_map || row < 0 || row >= m_map->edges.size())
        return {};
    const int from = indexOf(m_map->edges[row].from), to = indexOf(m_map->edges[row].to);
    if (from < 0 || to < 0)
        return {};
    const MapNode &a = m_map->nodes[from], &b = m_map->nodes[to];
    return LinkCurve::between({a.x, a.y}, {b.x, b.y}).pointAt(0.5);
}

void EditorController::deleteSelectedLink() {
    if (!m_map || m_link < 0)
        return;
    // The step takes its copy of the link and its row before setSelection, which resets m_link to
    // -1 and would leave nothing to look up.
    Step step{Step::Kind::Unlink};
    step.linkBefore = m_link;
    step.edges.append({m_link, m_map->edges[m_link]});
    m_map->edges.removeAt(m_link);
    setSelection({}, std::nullopt, -1);
    emit linksChanged();
    record(std::move(step));
    scheduleSave();
}

void EditorController::changeLink(const MapEdge &after) {
    // An unchanged link ends here, so a setter that changes nothing adds no undo step and starts
    // no save. The link setters edit a copy and pass it in, which keeps the old state intact for
    // the comparison and for the step.
    if (!m_map || m_link < 0 || m_map->edges[m_link] == after)
        return;
    Step step{Step::Kind::LinkLook, m_link};
    step.linkBefore = m_link;
    step.edge = m_map->edges[m_link];
    step.edgeAfter = after;
    m_map->edges[m_link] = after;
    closeStep();
    record(std::move(step));
    emit selectedLinkChanged();
    emit linksChanged();
    scheduleSave();
}

void EditorController::setLinkLabel(const QString &label) {
    if (!m_map || m_link < 0)
        return;
    QString line = label;
    // A label is kept on one line: each line break character becomes a space, so "a\nb" is stored
    // as "a b". Trimming comes before the cut, so blanks at the start do not use up the permitted
    // length.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    line = line.trimmed().left(kMaxLabelChars);
    MapEdge e = m_map->edges[m_link];
    e.label = line;
    changeLink(e);
}

void EditorController::setLinkEnds(bool arrowFrom, bool arrowTo) {
    if (!m_map || m_link < 0)
        return;
    MapEdge e = m_map->edges[m_link];
    // Only an end whose mark changes is written: an end read as "none" stays so.
    if (e.arrowAtFrom() != arrowFrom)
        e.fromEnd = arrowFrom ? MapEdge::kArrow : QString();
    if (e.arrowAtTo() != arrowTo)
        e.toEnd = arrowTo ? MapEdge::kArrow : QString();
    changeLink(e);
}

void EditorController::setLinkColor(const QString &color) {
    if (!m_map || m_link < 0)
        return;
    MapEdge e = m_map->edges[m_link];
    e.color = color;
    changeLink(e);
}

// Colours all selected nodes as one undo step. Nodes that already have the colour are left out,
// and if that leaves none, neither the history nor the save timer is touched.
void EditorController::setSelectedColor(const QString &color) {
    if (!m_map)
        return;
    Step group{Step::Kind::Group};
    for (const int row : selectedRows()) {
        MapNode &n = m_map->nodes[row];
        if (n.color == color)
            continue;
        Step step{Step::Kind::Color, row, n};
        n.color = color;
        step.after = n;
        m_nodes.colorChanged(row);
        group.parts.append(std::move(step));
    }
    if (group.parts.isEmpty())
        return;
    closeStep();
    // A single change is recorded as a plain step, several as a group, so one undo takes back the
    // whole action in both cases.
    record(group.parts.size() == 1 ? group.parts.takeFirst() : std::move(group));
    closeStep();
    emit selectedLinkChanged();
    scheduleSave();
}

// In link mode a tap names the other end of the link; otherwise it makes this node the whole
// selection.
void EditorController::tapNode(const QString &id) {
    if (m_linkFrom)
        completeLink(id);
    else
        setSelection({id}, std::nullopt);
}

void EditorController::tapCanvas() { setSelection({}, std::nullopt); }

void EditorController::toggleNode(const QString &id) {
    if (m_linkFrom) {
        completeLink(id);
        return;
    }
    if (indexOf(id) < 0)
        return;
    QStringList selection = m_selection;
    // removeAll tells how many entries it removed. Zero means that the node was not selected, so
    // it is added, at the end, where suggestNewPos takes its anchor from.
    if (!selection.removeAll(id))
        selection.append(id);
    setSelection(selection, std::nullopt);
}

void EditorController::selectAll() {
    if (!m_map)
        return;
    QStringList all;
    all.reserve(m_map->nodes.size());
    for (const MapNode &n : std::as_const(m_map->nodes))
        all.append(n.id);
    setSelection(all, std::nullopt);
}

bool EditorController::selectNextNode(bool forward) {
    if (!m_map)
        return false;
    const QList<int> rows = selectedRows();
    const int count = int(m_map->nodes.size());
    // With several nodes selected the step starts from the outer edge of the selection: with rows
    // 1 and 3 selected, forward goes to 4 and backward to 0. With none selected it starts at the
    // first or last node.
    int row = rows.isEmpty() ? (forward ? 0 : count - 1) : forward ? rows.last() + 1 : rows.first() - 1;
    // Rows whose id an earlier node already has cannot be selected apart from it.
    while (row >= 0 && row < count && indexOf(m_map->nodes[row].id) != row)
        row += forward ? 1 : -1;
    // Stepping past either end clears the selection and answers false instead of wrapping round.
    // An empty map ends here too.
    if (row < 0 || row >= count) {
        setSelection({}, std::nullopt);
        return false;
    }
    setSelection({m_map->nodes[row].id}, std::nullopt);
    return true;
}

void EditorController::selectInRect(const QRectF &rect) {
    if (!m_map)
        return;
    // A rectangle dragged up or to the left has a negative width or height. Normalized, its left
    // and top are the smaller values, which the comparisons below depend on.
    const QRectF area = rect.normalized();
    QStringList hit;
    for (const MapNode &n : std::as_const(m_map->nodes)) {
        // A node's x and y are its centre. One at (100, 50) that is 40 wide and 20 high gives a
        // box from (80, 40) to (120, 60).
        const QRectF box(n.x - n.w / 2, n.y - n.h / 2, n.w, n.h);
        // Touching counts: a rectangle of no width still selects what it crosses.
        if (box.left() <= area.right() && area.left() <= box.right() && box.top() <= area.bottom()
            && area.top() <= box.bottom())
            hit.append(n.id);
    }
    setSelection(hit, std::nullopt);
}

// Turns the selected ids into rows in ascending order, each once, and skips ids that no longer
// exist. deleteSelected needs that order to remove from the back.
QList<int> EditorController::selectedRows() const {
    QList<int> rows;
    for (const QString &id : m_selection)
        if (const int i = indexOf(id); i >= 0)
            rows.append(i);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void EditorController::moveNode(const QString &id, double dx, double dy) {
    const int i = indexOf(id);
    // A coordinate that is not a number could never be saved again.
    if (i < 0 || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    // Dragging one node of a multiple selection moves them all; dragging a node outside the
    // selection moves just that one and leaves the selection as it is.
    const QList<int> rows = m_selection.size() > 1 && m_selection.contains(id) ? selectedRows() : QList<int>{i};
    Step group{Step::Kind::Group};
    for (const int row : rows) {
        MapNode &n = m_map->nodes[row];
        Step step{Step::Kind::Move, row, n};
        n.x += dx;
        n.y += dy;
        step.after = n;
        m_nodes.geometryChanged(row);
        // A move that leaves the coordinates as they were is not recorded, so pressing without
        // dragging adds nothing to undo.
        if (step.after != step.node)
            group.parts.append(std::move(step));
    }
    emit linksChanged();
    // One dragged node gives a plain Move, several give a Group. record joins each kind with the
    // previous step of the same drag, by comparing the row or the list of rows.
    if (group.parts.size() == 1 && rows.size() == 1)
        record(group.parts.takeFirst());
    else if (!group.parts.isEmpty())
        record(std::move(group));
    scheduleSave();
}

void EditorController::resizeNode(const QString &id, double dw, double dh) {
    const int i = indexOf(id);
    // A value that is not a number would pass through std::clamp unchanged, because every
    // comparison with it is false, and so has to be stopped here.
    if (i < 0 || !std::isfinite(dw) || !std::isfinite(dh))
        return;
    MapNode &n = m_map->nodes[i];
    Step step{Step::Kind::Resize, i, n};
    // The centre stays where it is, so the box grows or shrinks equally on both sides. Once a size
    // has reached its limit, pulling further changes nothing and records nothing.
    n.w = std::clamp(n.w + dw, MapNode::kMinWidth, MapNode::kMaxWidth);
    n.h = std::clamp(n.h + dh, MapNode::kMinHeight, MapNode::kMaxHeight);
    step.after = n;
    m_nodes.geometryChanged(i);
    emit linksChanged();
    if (step.after != step.node)
        record(std::move(step));
    scheduleSave();
}

void EditorController::nudgeSelected(double dx, double dy) {
    if (m_selection.isEmpty())
        return;
    // Closing the step before and after makes each nudge its own undo step, where the moves of a
    // drag are joined. Passing the first selected node is enough, since moveNode takes the rest of
    // the selection along.
    closeStep();
    moveNode(m_selection.first(), dx, dy);
    closeStep();
}

void EditorController::setNodeText(const QString &id, const QString &text) {
    const int i = indexOf(id);
    if (i < 0)
        return;
    if (m_map->nodes[i].text != text) {
        // The copy is made before text and conflict mark change, so undo brings back both. While
        // the step is open, further typing in the same node only replaces its end state.
        Step step{Step::Kind::Text, i, m_map->nodes[i]};
        m_map->nodes[i].text = text;
        // Edited, a conflict copy is the user's own node.
        m_map->nodes[i].conflictOf.clear();
        step.after = m_map->nodes[i];
        m_nodes.textChanged(i);
        record(std::move(step));
    }
    scheduleSave();
}

QPointF EditorController::suggestNewPos() const {
    if (!m_map || m_map->nodes.isEmpty())
        return {0, 0};
    // The anchor is the node selected last, or the newest row when nothing usable is selected.
    int anchor = m_selection.isEmpty() ? -1 : indexOf(m_selection.last());
    if (anchor < 0)
        anchor = int(m_map->nodes.size()) - 1;
    const MapNode &a = m_map->nodes[anchor];
    // Another point of the ellipse while the new box would lie over a node;
    // when every try does, the one that covers least.
    QPointF best;
    double bestCover = std::numeric_limits<double>::infinity();
    for (int attempt = 0; attempt < kPlacementTries; ++attempt) {
        const double angle = randomFraction() * std::numbers::pi * 2;
        const QPointF at(a.x + kSpreadX * std::cos(angle), a.y + kSpreadY * std::sin(angle));
        const QRectF box(at.x() - MapNode::kDefaultWidth / 2, at.y() - MapNode::kDefaultHeight / 2,
                         MapNode::kDefaultWidth, MapNode::kDefaultHeight);
        double cover = 0;
        for (const MapNode &n : std::as_const(m_map->nodes)) {
            const QRectF common = box.intersected(NodePlacement::boxOf(n));
            // Boxes that do not meet have an empty intersection and add 0, while an overlap of 30
            // by 10 adds 300. The first try is below infinity, so there is a result even when all
            // tries cover something.
            cover += common.width() * common.height();
        }
        if (cover < bestCover) {
            best = at;
            bestCover = cover;
        }
        if (cover == 0)
            break;
    }
    return best;
}

void EditorController::addNode() {
    if (!m_map)
        return;
    const QPointF pos = suggestNewPos();
    MapNode node;
    node.id = m_map->newNodeId();
    node.x = pos.x();
    node.y = pos.y();
    // The row is the count before insertion, which puts the node at the end. The step keeps that
    // number, so undo and redo work on the same row.
    Step step{Step::Kind::AddNode, int(m_map->nodes.size()), node};
    step.selectionBefore = m_selection;
    m_nodes.insert(step.row, node);
    // Linked to the node it grows from, when there is exactly one.
    const QString from = selectedId();
    if (!from.isEmpty() && indexOf(from) >= 0) {
        step.edges.append({int(m_map->edges.size()), newLink(from, node.id)});
        m_map->edges.append(step.edges.last().second);
    }
    setSelection({node.id}, m_linkFrom);
    emit linksChanged();
    record(std::move(step));
    scheduleSave();
}

// Removes one node with its links and returns a step that can restore both. The links are stored
// with their rows in ascending order, as they were before any was removed.
EditorController::Step EditorController::removeRow(int i) {
    Step step{Step::Kind::DeleteNode, i, m_map->nodes[i]};
    const QString id = step.node.id;
    // A later node of the same id keeps its links: they name the first.
    const bool firstOfId = indexOf(id) == i;
    for (int e = 0; e < m_map->edges.size(); ++e)
        if (firstOfId && (m_map->edges[e].from == id || m_map->edges[e].to == id))
            step.edges.append({e, m_map->edges[e]});
    m_nodes.removed(i);
    // Removing from the back keeps the stored rows valid. With links 1 and 3, row 3 goes first and
    // then 1; undo inserts at 1 and then at 3, and each lands where it was.
    for (auto it = step.edges.crbegin(); it != step.edges.crend(); ++it)
        m_map->edges.removeAt(it->first);
    return step;
}

void EditorController::deleteSelected() {
    if (!m_map || m_selection.isEmpty())
        return;
    const QList<int> rows = selectedRows();
    Step group{Step::Kind::Group};
    group.selectionBefore = m_selection;
    // From the last row back, so that each step's row holds when it is undone.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        group.parts.append(removeRow(*it));
    setSelection({}, std::nullopt);
    emit linksChanged();
    if (group.parts.size() == 1) {
        // A step that stands alone has to carry the selection itself, since apply restores the
        // selection of a removed node from its own step and no longer from a group.
        group.parts.first().selectionBefore = group.selectionBefore;
        record(group.parts.takeFirst());
    } else if (!group.parts.isEmpty()) {
        record(std::move(group));
    }
    scheduleSave();
}

QString EditorController::selectionAsJsonCanvas() const {
    if (!m_map)
        return {};
    Corvala part;
    QSet<QString> ids;
    for (const int row : selectedRows()) {
        part.nodes.append(m_map->nodes[row]);
        ids.insert(m_map->nodes[row].id);
    }
    if (part.nodes.isEmpty())
        return {};
    // A link is copied along when both its ends are selected; one leading out of the selection
    // would name a node that is not in the copied canvas.
    for (const MapEdge &e : std::as_const(m_map->edges))
        if (ids.contains(e.from) && ids.contains(e.to))
            part.edges.append(e);
    return QString::fromUtf8(JsonCanvas::write(part));
}

QString EditorController::selectionAsText() const {
    QStringList texts;
    if (m_map)
        for (const int row : selectedRows())
            texts.append(m_map->nodes[row].text);
    return texts.join(QStringLiteral("\n\n"));
}

// Adds nodes and the links between them as one undo step and selects them. Links name their ends
// by position in the given list, because every node gets a new id here. Links with a position out
// of range, or with the same node at both ends, are left out.
void EditorController::insertNodes(QList<MapNode> nodes, const QList<NewLink> &links, bool besideOthers) {
    if (!m_map || nodes.isEmpty())
        return;
    if (besideOthers) {
        QRectF group;
        for (const MapNode &n : std::as_const(nodes))
            group |= NodePlacement::boxOf(n);
        // One shift for the whole group keeps the nodes' places relative to each other.
        const QPointF shift = NodePlacement::clearShift(group, m_map->nodes);
        for (MapNode &n : nodes) {
            n.x += shift.x();
            n.y += shift.y();
        }
    }
    Step group{Step::Kind::Group};
    group.selectionBefore = m_selection;
    for (MapNode &n : nodes) {
        n.id = m_map->newNodeId();
        Step add{Step::Kind::AddNode, int(m_map->nodes.size()), n};
        m_nodes.insert(add.row, n);
        group.parts.append(std::move(add));
        group.selectionAfter.append(n.id);
    }
    // The links form a part of their own after all the nodes. Redo thus has the nodes in place
    // before the links, and undo, which goes backwards, removes the links first.
    Step link{Step::Kind::Link};
    for (const auto &[from, to, look] : links) {
        if (from < 0 || to < 0 || from >= nodes.size() || to >= nodes.size() || from == to)
            continue;
        link.edges.append({int(m_map->edges.size()), newLink(nodes[from].id, nodes[to].id, look)});
        m_map->edges.append(link.edges.last().second);
    }
    if (!link.edges.isEmpty())
        group.parts.append(std::move(link));
    setSelection(group.selectionAfter, std::nullopt);
    emit linksChanged();
    record(std::move(group));
    scheduleSave();
}

// True means that the text was dealt with, even if nothing was inserted but a message sent. False
// means it was no canvas with nodes, so the caller can treat it as plain text.
bool EditorController::pasteJsonCanvas(const QString &text, const QPointF &centre) {
    if (!m_map)
        return false;
    MapPtr pasted;
    try {
        pasted = JsonCanvas::read(text.toUtf8(), QString());
    } catch (const CorvalaError &e) {
        // A canvas it cannot take says why; other text is for pasteText.
        const QString t = text.trimmed();
        if (!t.startsWith(u'{') || !t.contains(QStringLiteral("\"nodes\"")))
            return false;
        qCDebug(lcEditor) << "a pasted canvas was not taken:" << e.message();
        emit message(e.message());
        return true;
    }
    if (!pasted || pasted->nodes.isEmpty())
        return false;
    QRectF bounds;
    QHash<QString, int> index;
    for (int i = 0; i < pasted->nodes.size(); ++i) {
        const MapNode &n = pasted->nodes[i];
        bounds |= QRectF(n.x - n.w / 2, n.y - n.h / 2, n.w, n.h);
        index.insert(n.id, i);
    }
    // Moves the centre of the pasted nodes' common box to the wanted point. A box centred at (200,
    // 100) and a target of (50, 50) give a shift of (-150, -50) for each node.
    const QPointF shift = centre - bounds.center();
    QList<MapNode> nodes = pasted->nodes;
    for (MapNode &n : nodes) {
        n.x += shift.x();
        n.y += shift.y();
    }
    QList<NewLink> links;
    for (const MapEdge &e : std::as_const(pasted->edges))
        links.append({index.value(e.from, -1), index.value(e.to, -1), e});
    insertNodes(nodes, links);
    return true;
}

// Makes one node per paragraph, where paragraphs are separated by blank lines, and stacks them in
// a column round the given point. It answers true when a paste was refused with a message, and
// false when there is no map or no text but blanks.
bool EditorController::pasteText(const QString &text, const QPointF &centre) {
    if (!m_map)
        return false;
    // A line with nothing but spaces or tabs counts as blank: "a\n \nb" gives the two paragraphs
    // "a" and "b", while "a\nb" stays one.
    static const QRegularExpression blankLine(QStringLiteral("\\n[ \\t\\r]*\\n"));
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphs;
    for (const QString &p : plain.split(blankLine, Qt::SkipEmptyParts))
        if (const QString t = p.trimmed(); !t.isEmpty())
            paragraphs.append(t);
    if (paragraphs.isEmpty())
        return false;
    // Counted before the list is cut, for the message at the end: with three paragraphs above the
    // limit, left is 3 and the first kMaxPastedNodes are inserted.
    const qsizetype left = paragraphs.size() - kMaxPastedNodes;
    if (left > 0)
        paragraphs.resize(kMaxPastedNodes);
    // A map the loader would not read again must not be made: it could not
    // be saved, and the pasted text would be lost with the editor.
    qint64 grows = 0;
    for (const QString &p : std::as_const(paragraphs))
        grows += p.toUtf8().size();
    qint64 now = 0;
    try {
        now = m_map->toJson().size();
    } catch (const CorvalaError &) {
        // What cannot be written is told by the save.
    }
    if (now + grows > kMaxDataFileBytes) {
        qCDebug(lcEditor) << "a paste of" << grows << "bytes was not taken: the map would be too large";
        emit message(tr("Texten klistrades inte in: kartan skulle bli större än %1 MB, och så stora kartor kan "
                        "inte sparas.")
                         .arg(kMaxDataFileBytes / (1024 * 1024)));
        return true;
    }
    const double step = MapNode::kDefaultHeight + kPasteGap;
    // Half the column lies above the point. With three paragraphs the first is one step above it,
    // the second on it and the third one step below.
    const double top = centre.y() - step * double(paragraphs.size() - 1) / 2;
    QList<MapNode> nodes;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        MapNode n;
        n.text = paragraphs[i];
        n.x = centre.x();
        n.y = top + step * double(i);
        nodes.append(n);
    }
    insertNodes(nodes, {});
    if (left > 0)
        emit message(tr("%Ln stycken klistrades inte in: högst 500 noder åt gången.", nullptr, int(left)));
    return true;
}

void EditorController::duplicateSelected() {
    if (!m_map)
        return;
    const QList<int> rows = selectedRows();
    QList<MapNode> nodes;
    QHash<QString, int> index;
    for (const int row : rows) {
        MapNode n = m_map->nodes[row];
        index.insert(n.id, int(nodes.size()));
        nodes.append(n);
    }
    // A step further while a copy would lie exactly on a node, as when the
    // same nodes are duplicated again.
    QSet<QPair<qint64, qint64>> centres;
    // Centres are compared after rounding to whole units, so tiny differences in the fractions do
    // not make two nodes count as lying in different places.
    for (const MapNode &n : std::as_const(m_map->nodes))
        centres.insert({std::llround(n.x), std::llround(n.y)});
    // The first copy of a node lands one gap away. Duplicating the original again finds that place
    // taken and uses two gaps. When every try is taken, the offset reached by then is used anyway.
    double offset = kPasteGap;
    for (int step = 0; step < kPlacementTries; ++step, offset += kPasteGap) {
        const bool lands = std::any_of(nodes.cbegin(), nodes.cend(), [&](const MapNode &n) {
            return centres.contains({std::llround(n.x + offset), std::llround(n.y + offset)});
        });
        if (!lands)
            break;
    }
    for (MapNode &n : nodes) {
        n.x += offset;
        n.y += offset;
    }
    QList<NewLink> links;
    for (const MapEdge &e : std::as_const(m_map->edges))
        if (index.contains(e.from) && index.contains(e.to))
            links.append({index.value(e.from), index.value(e.to), e});
    // The place has been chosen above, so insertNodes is told not to shift the group; otherwise
    // the copies could end up away from their originals.
    insertNodes(nodes, links, false);
}

QRectF EditorController::boundsOf(bool all) const {
    QRectF bounds;
    if (!m_map)
        return bounds;
    // Uniting with a null rectangle gives the other one, so the first node sets the bounds and the
    // origin is not drawn in. With no nodes the result stays null.
    const auto add = [&](const MapNode &n) { bounds |= QRectF(n.x - n.w / 2, n.y - n.h / 2, n.w, n.h); };
    if (all)
        for (const MapNode &n : std::as_const(m_map->nodes))
            add(n);
    else
        for (const int row : selectedRows())
            add(m_map->nodes[row]);
    return bounds;
}

void EditorController::toggleLinkMode() {
    const QString from = selectedId();
    if (from.isEmpty())
        return;
    // The selected node stays selected while it is the start of a link. Since the start changes,
    // setSelection also drops a target chosen earlier.
    setSelection(m_selection, m_linkFrom ? std::nullopt : std::optional(from));
}

void EditorController::completeLink(const QString &id) {
    if (!m_map || !m_linkFrom)
        return;
    // A copy is needed, because setSelection below clears m_linkFrom while the id is still in use.
    const QString from = *m_linkFrom;
    // Choosing the start node itself leaves link mode without making a link, so a node is not
    // linked to itself here.
    if (id == from) {
        setSelection(m_selection, std::nullopt);
        return;
    }
    const bool exists = std::any_of(m_map->edges.cbegin(), m_map->edges.cend(), [&](const MapEdge &e) {
        return (e.from == from && e.to == id) || (e.from == id && e.to == from);
    });
    if (!exists) {
        Step step{Step::Kind::Link};
        step.edges.append({int(m_map->edges.size()), newLink(from, id)});
        m_map->edges.append(step.edges.last().second);
        record(std::move(step));
    }
    setSelection(m_selection, std::nullopt);
    // The link is there already, perhaps drawn the other way: nothing to undo.
    if (exists)
        emit notice(tr("Noderna är redan länkade."));
    emit linksChanged();
    scheduleSave();
}

void EditorController::setLinkTarget(const QString &id) {
    if (id == m_linkTarget)
        return;
    m_linkTarget = id;
    // The target has no signal of its own; it is announced as a part of the selection.
    emit selectionChanged();
}

// Lists the nodes a link may lead to, in ascending row order, without the start node and without
// nodes that repeat an earlier id. chooseLinkTarget searches the list by halving and depends on
// that order.
QList<int> EditorController::linkCandidates() const {
    QList<int> rows;
    if (!m_map || !m_linkFrom)
        return rows;
    for (int i = 0; i < int(m_map->nodes.size()); ++i)
        if (m_map->nodes[i].id != *m_linkFrom && indexOf(m_map->nodes[i].id) == i)
            rows.append(i);
    return rows;
}

bool EditorController::chooseLinkTarget(bool forward) {
    const QList<int> rows = linkCandidates();
    if (rows.isEmpty())
        return false;
    // The walk starts from the current target or, before there is one, from the start node. That
    // one is not in the list, but the search still finds its neighbours: with candidates 0, 2 and
    // 5 and a start at 1, forward gives 2 and backward 0. Past either end it wraps round.
    const int from = indexOf(m_linkTarget.isEmpty() ? *m_linkFrom : m_linkTarget);
    const auto after = std::upper_bound(rows.cbegin(), rows.cend(), from);
    const auto before = std::lower_bound(rows.cbegin(), rows.cend(), from);
    int row;
    if (forward)
        row = after == rows.cend() ? rows.first() : *after;
    else
        row = before == rows.cbegin() ? rows.last() : *(before - 1);
    setLinkTarget(m_map->nodes[row].id);
    return true;
}

bool EditorController::chooseLinkTargetToward(Direction direction) {
    const QList<int> rows = linkCandidates();
    if (rows.isEmpty())
        return false;
    const int at = indexOf(m_linkTarget.isEmpty() ? *m_linkFrom : m_linkTarget);
    if (at < 0)
        return false;
    const MapNode &here = m_map->nodes[at];
    const int row = nodeToward(m_map->nodes, rows, QPointF(here.x, here.y), direction);
    if (row < 0)
        return false;
    setLinkTarget(m_map->nodes[row].id);
    return true;
}

bool EditorController::linkToTarget() {
    if (!m_linkFrom || m_linkTarget.isEmpty())
        return false;
    completeLink(m_linkTarget);
    return true;
}

// Picks the candidate that lies best in the given direction, or -1 when none lies that way. Y
// grows downwards, so Up is a negative step.
int EditorController::nodeToward(const QList<MapNode> &nodes, const QList<int> &candidates, QPointF from,
                                 Direction direction) {
    // The way the step goes, as a unit vector.
    const QPointF way = direction == Direction::Left    ? QPointF(-1, 0)
                        : direction == Direction::Right ? QPointF(1, 0)
                        : direction == Direction::Up    ? QPointF(0, -1)
                                                        : QPointF(0, 1);
    int best = -1;
    double bestDistance = 0;
    for (const int row : candidates) {
        if (row < 0 || row >= nodes.size())
            continue;
        const QPointF d = QPointF(nodes[row].x, nodes[row].y) - from;
        // along is the distance in the chosen direction, off the distance sideways from it.
        const double along = d.x() * way.x() + d.y() * way.y();
        const double off = std::abs(d.x() * way.y() - d.y() * way.x());
        // Written as a negation so that a result that is not a number is rejected too, along with
        // nodes behind or exactly beside the start.
        if (!(along > 0))
            continue;
        // Sideways distance counts double, so a node straight ahead beats a nearer one off to the
        // side. Going right, a node at (100, 0) scores 100 and one at (60, 30) scores 60 + 2 * 30
        // = 120. Equal scores go to the lower row.
        const double distance = along + 2 * off;
        if (best < 0 || distance < bestDistance || (distance == bestDistance && row < best)) {
            best = row;
            bestDistance = distance;
        }
    }
    return best;
}

QString EditorController::nodeText(const QString &id) const {
    const int row = indexOf(id);
    return row < 0 ? QString() : m_map->nodes[row].text;
}

QRectF EditorController::boundsOfNodes(const QStringList &ids) const {
    QRectF bounds;
    for (const QString &id : ids)
        if (const int row = indexOf(id); row >= 0) {
            const MapNode &n = m_map->nodes[row];
            bounds |= QRectF(n.x - n.w / 2, n.y - n.h / 2, n.w, n.h);
        }
    return bounds;
}

void EditorController::scheduleSave() {
    // Starting a running timer restarts it, so a series of quick edits ends in one save after the
    // last of them.
    if (m_map)
        m_saveTimer.start();
}

// Saves at once, and stops the timer so that the same change is not saved a second time.
// saveStarted tells that the write has begun, not that it succeeded; a failure arrives later as a
// message.
void EditorController::flushSave() {
    m_saveTimer.stop();
    if (!m_map || !m_state)
        return;
    // Started, not awaited. A failed write must not go unnoticed, or the
    // user would leave believing the map was kept.
    startDetached(reportFailure(m_state->save(m_map)));
    emit saveStarted();
}

QCoro::Task<> EditorController::reportFailure(QCoro::Task<> task) {
    // The controller may be destroyed while the save is still running, for instance when its
    // destructor started it. After the wait, members are touched only if this pointer still holds.
    QPointer<EditorController> self(this);
    ++m_pendingSaves;
    QString failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = describeFailure(std::current_exception());
        qCDebug(lcEditor) << "saving the map failed:" << failure;
    }
    if (!self)
        co_return;
    --m_pendingSaves;
    if (!failure.isEmpty())
        emit message(failure);
}

void EditorController::leave() {
    if (m_left)
        return;
    // Set before saving, so that a later call, such as the one from the destructor, does nothing.
    // open clears it again.
    m_left = true;
    flushSave();
}

void EditorController::setTags(const QStringList &tags) {
    if (!m_map)
        return;
    if (tags != m_map->tags) {
        Step step{Step::Kind::Tags};
        step.tagsBefore = m_map->tags;
        step.tagsAfter = tags;
        m_map->tags = tags;
        record(std::move(step));
    }
    emit tagsChanged();
    scheduleSave();
}

// Gives the list with the tag added, or an invalid QVariant when there is nothing to add. The text
// is trimmed and put in lower case first, so " Work " counts as present if the list has "work".
QVariant EditorController::withTagAdded(const QStringList &list, const QString &text) {
    const QString tag = text.trimmed().toLower();
    if (tag.isEmpty() || list.contains(tag))
        return {};
    QStringList result = list;
    result.append(tag);
    return result;
}

// False means that the title was blank or that there is no map. A title equal to the present one
// is accepted, but adds no undo step.
bool EditorController::rename(const QString &text) {
    const QString title = text.trimmed();
    if (!m_map || title.isEmpty())
        return false;
    if (title != m_map->title) {
        Step step{Step::Kind::Title};
        step.titleBefore = m_map->title;
        step.titleAfter = title;
        m_map->title = title;
        record(std::move(step));
    }
    emit titleChanged();
    scheduleSave();
    return true;
}

QString EditorController::templateBlocker() const {
    if (!m_map || m_map->nodes.isEmpty())
        return tr("Lägg till noder först.");
    return {};
}

// What was typed wins; a blank field falls back to the map's title, or stays blank without a map.
QString EditorController::templateName(const QString &field) const {
    const QString name = field.trimmed();
    if (!name.isEmpty() || !m_map)
        return name;
    return m_map->title;
}

void EditorController::saveAsTemplate(const QString &name, const QString &description) {
    startDetached(saveAsTemplateTask(name, description));
}

// Name and description are taken by value, because saveAsTemplate returns at the first wait and
// the strings its references point to may be gone by then.
QCoro::Task<> EditorController::saveAsTemplateTask(QString name, QString description) {
    if (!m_map || !m_state)
        co_return;
    QPointer<EditorController> self(this);
    AppState *state = m_state;
    // The copy is made before the wait, so edits made while the template is being saved do not get
    // into it.
    MapPtr snapshot = m_map->cloneAsNew(name);
    auto tpl = std::make_shared<UserTemplate>(AppState::generateId(), name, description.trimmed(), snapshot,
                                              DateTime::nowLocal());
    try {
        co_await state->saveTemplate(tpl);
    } catch (...) {
        // No confirmation then, but the reason, rather than silence.
        const QString failure = describeFailure(std::current_exception());
        qCDebug(lcEditor) << "saving the template failed:" << failure;
        if (self)
            emit self->message(failure);
        co_return;
    }
    // The confirmation is left out once the editor has been left, whereas a failure is reported
    // for as long as the controller exists.
    if (self && !self->m_left)
        emit self->message(tr("Sparad som template: %1").arg(name));
}

// Estimates a step's memory for the history limit: texts count two bytes per UTF-16 unit, so "abc"
// is 6. Parts are added recursively, and for a merge both whole maps count. It has to give the
// same number for an unchanged step, since record subtracts what it once added.
qsizetype EditorController::Step::bytes() const {
    const auto text = [](const QString &t) { return t.size() * qsizetype(sizeof(QChar)); };
    const auto node = [&](const MapNode &n) { return text(n.id) + text(n.text); };
    qsizetype n = qsizetype(sizeof(Step)) + node(this->node) + node(after) + text(titleBefore) + text(titleAfter);
    for (const QStringList *tags : {&tagsBefore, &tagsAfter})
        for (const QString &t : *tags)
            n += qsizetype(sizeof(QString)) + text(t);
    const auto edgeText = [&](const MapEdge &e) {
        return text(e.from) + text(e.to) + text(e.id) + text(e.label) + text(e.fromEnd) + text(e.toEnd) +
               text(e.color);
    };
    n += edgeText(edge) + edgeText(edgeAfter);
    for (const auto &[row, e] : edges)
        n += qsizetype(sizeof(QPair<int, MapEdge>)) + edgeText(e);
    for (const QStringList *ids : {&selectionBefore, &selectionAfter})
        for (const QString &id : *ids)
            n += qsizetype(sizeof(QString)) + text(id);
    for (const Step &p : parts)
        n += p.bytes();
    if (maps)
        for (const Corvala *m : {&maps->first, &maps->second}) {
            n += qsizetype(sizeof(Corvala));
            for (const MapNode &each : m->nodes)
                n += qsizetype(sizeof(MapNode)) + node(each);
            n += m->edges.size() * qsizetype(sizeof(MapEdge) + 64);
        }
    return n;
}

// Puts a change made by the user into the history, or joins it with the last step while that one
// is open. Joining keeps the first "before" and replaces the "after": a drag from x = 10 over 12
// to 15 becomes one step from 10 to 15.
void EditorController::record(Step step) {
    const bool continues =
        step.kind == Step::Kind::Move || step.kind == Step::Kind::Resize || step.kind == Step::Kind::Text;
    // A drag of several nodes continues while the same rows move.
    const auto rowsOf = [](const Step &s) {
        QList<int> rows;
        // Parts that are not moves give -1, which rules the group out for joining. Groups of
        // colours, new nodes or deletions thus stay separate steps.
        for (const Step &p : s.parts)
            rows.append(p.kind == Step::Kind::Move ? p.row : -1);
        return rows;
    };
    if (step.kind == Step::Kind::Group && m_stepOpen && !m_undo.isEmpty() && m_undo.last().kind == Step::Kind::Group
        && !rowsOf(step).contains(-1) && rowsOf(step) == rowsOf(m_undo.last())) {
        // Taken off before the change and added again after it, because the new end state may be
        // larger or smaller. Redo needs no clearing on this path: a step is opened only once
        // m_redo is empty, and undo closes it.
        m_historyBytes -= m_undo.last().bytes();
        for (qsizetype k = 0; k < step.parts.size(); ++k)
            m_undo.last().parts[k].after = step.parts[k].after;
        m_historyBytes += m_undo.last().bytes();
        return;
    }
    if (continues && m_stepOpen && !m_undo.isEmpty() && m_undo.last().kind == step.kind
        && m_undo.last().row == step.row) {
        m_historyBytes -= m_undo.last().bytes();
        m_undo.last().after = step.after;
        m_historyBytes += m_undo.last().bytes();
        return;
    }
    // Noted before the lists change, so that the signal at the end is sent only when undo becomes
    // available or redo goes away, not for every further step.
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    m_historyBytes += step.bytes();
    m_undo.append(std::move(step));
    // A new change makes the undone steps unusable, since their rows refer to a map that no longer
    // comes about. Their bytes leave the total with them.
    for (const Step &dropped : std::as_const(m_redo))
        m_historyBytes -= dropped.bytes();
    m_redo.clear();
    // The oldest steps go first once the history is long or large: a long
    // session must not grow without end.
    while (m_undo.size() > 1 && (m_undo.size() > kMaxUndoSteps || m_historyBytes > kMaxUndoBytes)) {
        m_historyBytes -= m_undo.first().bytes();
        m_undo.removeFirst();
    }
    // The parts have moved into the history by now, so their rows are read from there. Moves,
    // resizes, typing and groups made up of moves stay open for joining; other steps are closed at
    // once.
    m_stepOpen = continues || (step.kind == Step::Kind::Group && !rowsOf(m_undo.last()).contains(-1));
    if (!couldUndo || couldRedo)
        emit historyChanged();
}

void EditorController::clearHistory() {
    const bool had = canUndo() || canRedo();
    m_undo.clear();
    m_redo.clear();
    m_historyBytes = 0;
    m_stepOpen = false;
    if (had)
        emit historyChanged();
}

void EditorController::undo() {
    if (!m_map || m_undo.isEmpty())
        return;
    closeStep();
    // The step changes lists before it is applied, and m_historyBytes stays as it is because it
    // covers both lists.
    m_redo.append(m_undo.takeLast());
    apply(m_redo.last(), false);
    emit historyChanged();
}

void EditorController::redo() {
    if (!m_map || m_redo.isEmpty())
        return;
    closeStep();
    m_undo.append(m_redo.takeLast());
    apply(m_undo.last(), true);
    emit historyChanged();
}

// Restores just the fields the step was about. The step holds a whole node, but writing all of it
// back would tell the model of more changes than there were. A row outside the list is ignored.
void EditorController::changeNode(int row, const MapNode &value, Field field) {
    if (row < 0 || row >= m_map->nodes.size())
        return;
    MapNode &n = m_map->nodes[row];
    if (field == Field::Color) {
        n.color = value.color;
        m_nodes.colorChanged(row);
    } else if (field == Field::Geometry) {
        n.x = value.x;
        n.y = value.y;
        n.w = value.w;
        n.h = value.h;
        m_nodes.geometryChanged(row);
    } else {
        n.text = value.text;
        n.conflictOf = value.conflictOf;
        m_nodes.textChanged(row);
    }
}

// The editor's object was the one the server's copy replaced, and may have
// changed since that copy was taken (edits not yet saved): joined three ways
// on it, nothing of either is lost, and its next save carries both.
void EditorController::takeServerChange(const Corvala &before, const MapPtr &after) {
    // Nothing to do without a map or a new copy, when the new copy is the edited object itself, or
    // when the change concerns another map.
    if (!m_map || !after || after == m_map || after->id != m_map->id)
        return;
    MapMerge merged = mergeMaps(&before, *m_map, *after);
    Corvala next = std::move(merged.map);
    // The node being written in keeps what is being written: the other
    // device's text goes into the copy beside it instead.
    const QString writing = selectedId();
    for (const QString &copyId : std::as_const(merged.conflictCopies)) {
        MapNode *copy = nullptr, *node = nullptr;
        for (MapNode &n : next.nodes) {
            if (n.id == copyId)
                copy = &n;
        }
        if (!copy || copy->conflictOf != writing || writing.isEmpty())
            continue;
        for (MapNode &n : next.nodes)
            if (n.id == writing)
                node = &n;
        if (node)
            std::swap(node->text, copy->text);
    }
    // The rows keep their order here: what is new comes after them.
    QHash<QString, qsizetype> rowOf;
    for (qsizetype i = m_map->nodes.size() - 1; i >= 0; --i)
        rowOf.insert(m_map->nodes[i].id, i);
    std::stable_sort(next.nodes.begin(), next.nodes.end(), [&](const MapNode &a, const MapNode &b) {
        // Nodes unknown here share the largest value and so go last, and the stable sort keeps
        // their merged order. Rows a, b and a merge result c, b, a give a, b, c.
        return rowOf.value(a.id, std::numeric_limits<qsizetype>::max())
               < rowOf.value(b.id, std::numeric_limits<qsizetype>::max());
    });
    // The time stamp is levelled so that it alone does not make the maps differ; replaceContent
    // does not take it over either.
    next.updatedAt = m_map->updatedAt;
    if (next == *m_map)
        return;
    closeStep();
    Step step(Step::Kind::Merge);
    // A merge may touch nodes, links, title and tags at once, so the step keeps the whole map from
    // before and after. They are held by a shared pointer, so copying the step does not copy the
    // maps.
    step.maps = std::make_shared<const std::pair<Corvala, Corvala>>(*m_map, next);
    step.selectionBefore = m_selection;
    // The link itself is copied, because m_link is a row in the old list and may name another link
    // after the replacement.
    const std::optional<MapEdge> link =
        m_link >= 0 && m_link < m_map->edges.size() ? std::optional(m_map->edges[m_link]) : std::nullopt;
    replaceContent(next);
    record(std::move(step));
    closeStep();
    // The selected link, wherever it is now in the list, if it is still there.
    if (link) {
        int row = -1;
        for (int i = 0; i < m_map->edges.size() && row < 0; ++i) {
            const MapEdge &e = m_map->edges[i];
            // Links are recognised by id; one without an id is compared by its two ends, and then
            // only with others that have none. If it is gone, row stays -1 and no link is
            // selected.
            if (link->id.isEmpty() ? e.id.isEmpty() && e.from == link->from && e.to == link->to : e.id == link->id)
                row = i;
        }
        setSelection(m_selection, m_linkFrom, row);
    }
    dropVanishedSelection();
    qCDebug(lcEditor) << "took another device's change of" << m_map->id;
}

// Brings the map to the content of next without replacing the object, and tells the model row by
// row, so nodes that stay keep their rows. From a, b, c to a, c, d, row b is removed, a and c are
// updated in place and d is appended.
void EditorController::replaceContent(const Corvala &next) {
    QList<MapNode> &nodes = m_map->nodes;
    QSet<QString> wanted;
    for (const MapNode &n : next.nodes)
        wanted.insert(n.id);
    // Backwards, so that a removal does not shift the rows still to be looked at.
    for (qsizetype i = nodes.size() - 1; i >= 0; --i)
        if (!wanted.contains(nodes[i].id))
            m_nodes.removed(int(i));
    // Rows whose id no longer matches (a repeated id, say): the rest is
    // shown anew.
    qsizetype same = 0;
    while (same < nodes.size() && same < next.nodes.size() && nodes[same].id == next.nodes[same].id)
        ++same;
    // From the first row whose id differs, the rest is removed and added again below. For a, b
    // becoming b, a that is every row.
    while (nodes.size() > same)
        m_nodes.removed(int(nodes.size() - 1));
    for (qsizetype i = 0; i < same; ++i) {
        const MapNode &n = next.nodes[i];
        // The old values are copied before the row is overwritten, to send only the notices that
        // apply. A node whose text stayed the same is not reported as changed text.
        const MapNode old = nodes[i];
        nodes[i] = n;
        if (old.x != n.x || old.y != n.y || old.w != n.w || old.h != n.h)
            m_nodes.geometryChanged(int(i));
        if (old.text != n.text || old.conflictOf != n.conflictOf)
            m_nodes.textChanged(int(i));
        if (old.color != n.color)
            m_nodes.colorChanged(int(i));
    }
    for (qsizetype i = same; i < next.nodes.size(); ++i)
        m_nodes.insert(int(i), next.nodes[i]);
    const bool titleChanges = m_map->title != next.title, tagsChange = m_map->tags != next.tags;
    m_map->edges = next.edges;
    m_map->title = next.title;
    m_map->tags = next.tags;
    m_map->trashed = next.trashed;
    m_map->createdAt = next.createdAt;
    m_map->extras = next.extras;
    if (titleChanges)
        emit titleChanged();
    if (tagsChange)
        emit tagsChanged();
    emit linksChanged();
}

// Plays a step forward for redo or backward for undo. With part set it is one member of a group:
// it changes the map, while selection, closing signals and the save are left to the call for the
// group.
void EditorController::apply(const Step &step, bool forward, bool part) {
    QList<MapEdge> &edges = m_map->edges;
    const auto insertEdges = [&] {
        for (const auto &[row, edge] : step.edges)
            edges.insert(std::min<qsizetype>(row, edges.size()), edge);
    };
    const auto removeEdges = [&] {
        for (auto it = step.edges.crbegin(); it != step.edges.crend(); ++it)
            if (it->first < edges.size())
                edges.removeAt(it->first);
    };
    // Redoing an addition and undoing a deletion both insert the node; the other two cases remove
    // it. When inserting, the node comes before its links, and when removing, the links go first.
    const bool insertsNode = (step.kind == Step::Kind::AddNode) == forward;
    switch (step.kind) {
    case Step::Kind::AddNode:
    case Step::Kind::DeleteNode:
        if (insertsNode) {
            if (step.row >= 0 && step.row <= m_map->nodes.size())
                m_nodes.insert(step.row, step.node);
            insertEdges();
        } else {
            removeEdges();
            if (step.row >= 0 && step.row < m_map->nodes.size())
                m_nodes.removed(step.row);
        }
        if (part)
            break;
        if (step.kind == Step::Kind::AddNode)
            setSelection(forward ? QStringList{step.node.id} : step.selectionBefore, m_linkFrom);
        else if (forward)
            setSelection({}, std::nullopt);
        else
            setSelection(step.selectionBefore, m_linkFrom);
        break;
    case Step::Kind::Move:
    case Step::Kind::Resize: changeNode(step.row, forward ? step.after : step.node, Field::Geometry); break;
    case Step::Kind::Text: changeNode(step.row, forward ? step.after : step.node, Field::Text); break;
    case Step::Kind::Color: changeNode(step.row, forward ? step.after : step.node, Field::Color); break;
    case Step::Kind::Unlink: forward ? removeEdges() : insertEdges(); break;
    case Step::Kind::LinkLook:
        if (step.row >= 0 && step.row < edges.size())
            edges[step.row] = forward ? step.edgeAfter : step.edge;
        break;
    case Step::Kind::Link: forward ? insertEdges() : removeEdges(); break;
    case Step::Kind::Tags:
        m_map->tags = forward ? step.tagsAfter : step.tagsBefore;
        emit tagsChanged();
        break;
    case Step::Kind::Title:
        m_map->title = forward ? step.titleAfter : step.titleBefore;
        emit titleChanged();
        break;
    case Step::Kind::Merge: replaceContent(forward ? step.maps->second : step.maps->first); break;
    case Step::Kind::Group:
        if (forward)
            for (const Step &p : step.parts)
                apply(p, true, true);
        else
            for (auto it = step.parts.crbegin(); it != step.parts.crend(); ++it)
                apply(*it, false, true);
        // A group of moves leaves the selection as it is.
        if (!step.selectionBefore.isEmpty() || !step.selectionAfter.isEmpty())
            setSelection(forward ? step.selectionAfter : step.selectionBefore, std::nullopt);
        break;
    }
    if (part)
        return;
    // A link's change shows the link it changed; an undone removal, the link again.
    if (step.kind == Step::Kind::LinkLook || (step.kind == Step::Kind::Unlink && !forward))
        setSelection({}, std::nullopt, step.kind == Step::Kind::LinkLook ? step.row : step.edges.first().first);
    else if (step.kind == Step::Kind::Unlink)
        setSelection({}, std::nullopt);
    else if (m_link >= 0 && step.kind != Step::Kind::Tags && step.kind != Step::Kind::Title)
        setSelection(m_selection, m_linkFrom); // its row may name another link now
    dropVanishedSelection();
    if (step.kind != Step::Kind::Tags && step.kind != Step::Kind::Title)
        emit linksChanged();
    emit selectedLinkChanged();
    // Undoing and redoing change the map like any edit and have to be saved too.
    scheduleSave();
}

// Drops selected ids, and the start of a link, whose node no longer exists. Calling setSelection
// even when none was dropped lets it also clear a vanished link target and a link row past the
// end.
void EditorController::dropVanishedSelection() {
    QStringList kept;
    for (const QString &id : std::as_const(m_selection))
        if (indexOf(id) >= 0)
            kept.append(id);
    const std::optional<QString> from =
        m_linkFrom && indexOf(*m_linkFrom) >= 0 ? m_linkFrom : std::optional<QString>();
    setSelection(kept, from, m_link);
}
