// SPDX-License-Identifier: Apache-2.0

#include "editor_controller.h"

#include "app_state.h"
#include "services/user_templates_repo.h"
#include "util/corvala_error.h"
#include "util/start_detached.h"

#include <QRandomGenerator>
#include <cmath>
#include <numbers>

EditorController::EditorController(QObject *parent) : QObject(parent) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &EditorController::flushSave);
    randomFraction = [] { return QRandomGenerator::global()->generateDouble(); };
    connect(&m_nodes, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsChanged(first, first == last); });
    connect(&m_nodes, &QAbstractItemModel::rowsRemoved, this, [this] { rowsChanged(0, false); });
    connect(&m_nodes, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(0, false); });
}

// However the screen goes away, even with the window closing, the map is saved.
EditorController::~EditorController() { leave(); }

void EditorController::setState(AppState *state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    if (!m_mapId.isEmpty() && !m_map)
        open(m_mapId);
}

void EditorController::setSaveDelay(int ms) {
    if (ms == m_saveTimer.interval())
        return;
    m_saveTimer.setInterval(ms);
    emit saveDelayChanged();
}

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
    m_selectedId.reset();
    m_linkFrom.reset();
    m_saveTimer.stop();
    m_left = false;
    clearHistory();
    m_nodes.reset(m_map);
    emit mapChanged();
    emit titleChanged();
    emit tagsChanged();
    emit selectionChanged();
    emit linksChanged();
    return bool(m_map);
}

// The first row of each id, kept while nodes are only appended (adding is
// the common change, and a long session adds many), made again after any
// other change of the rows.
int EditorController::indexOf(const QString &id) const {
    if (!m_map)
        return -1;
    const QList<MapNode> &nodes = m_map->nodes;
    if (m_rowsOf != m_map.get() || m_rowsCount != nodes.size()) {
        m_rows.clear();
        m_rows.reserve(nodes.size());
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
    if (appended && first == m_rowsCount && first < m_map->nodes.size()) {
        // An earlier row of the same id stays the one found.
        if (!m_rows.contains(m_map->nodes[first].id))
            m_rows.insert(m_map->nodes[first].id, first);
        ++m_rowsCount;
    } else {
        m_rowsOf = nullptr;
    }
}

void EditorController::setSelection(std::optional<QString> selected, std::optional<QString> linkFrom) {
    if (selected == m_selectedId && linkFrom == m_linkFrom)
        return;
    const bool linkChanged = linkFrom != m_linkFrom;
    closeStep();
    m_selectedId = std::move(selected);
    m_linkFrom = std::move(linkFrom);
    emit selectionChanged();
    if (linkChanged)
        emit linksChanged();
}

void EditorController::tapNode(const QString &id) {
    if (m_linkFrom)
        completeLink(id);
    else
        setSelection(id, std::nullopt);
}

void EditorController::tapCanvas() { setSelection(std::nullopt, std::nullopt); }

void EditorController::moveNode(const QString &id, double dx, double dy) {
    const int i = indexOf(id);
    // A coordinate that is not a number could never be saved again.
    if (i < 0 || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    MapNode &n = m_map->nodes[i];
    Step step{Step::Kind::Move, i, n};
    n.x += dx;
    n.y += dy;
    step.after = n;
    m_nodes.geometryChanged(i);
    emit linksChanged();
    if (step.after != step.node)
        record(std::move(step));
    scheduleSave();
}

void EditorController::resizeNode(const QString &id, double dw, double dh) {
    const int i = indexOf(id);
    if (i < 0 || !std::isfinite(dw) || !std::isfinite(dh))
        return;
    MapNode &n = m_map->nodes[i];
    Step step{Step::Kind::Resize, i, n};
    n.w = std::clamp(n.w + dw, kMinWidth, kMaxWidth);
    n.h = std::clamp(n.h + dh, kMinHeight, kMaxHeight);
    step.after = n;
    m_nodes.geometryChanged(i);
    emit linksChanged();
    if (step.after != step.node)
        record(std::move(step));
    scheduleSave();
}

void EditorController::nudgeSelected(double dx, double dy) {
    if (!m_selectedId)
        return;
    closeStep();
    moveNode(*m_selectedId, dx, dy);
    closeStep();
}

void EditorController::setNodeText(const QString &id, const QString &text) {
    const int i = indexOf(id);
    if (i < 0)
        return;
    if (m_map->nodes[i].text != text) {
        Step step{Step::Kind::Text, i, m_map->nodes[i]};
        m_map->nodes[i].text = text;
        step.after = m_map->nodes[i];
        m_nodes.textChanged(i);
        record(std::move(step));
    }
    scheduleSave();
}

QPointF EditorController::suggestNewPos() const {
    if (!m_map || m_map->nodes.isEmpty())
        return {0, 0};
    int anchor = m_selectedId ? indexOf(*m_selectedId) : -1;
    if (anchor < 0)
        anchor = int(m_map->nodes.size()) - 1;
    const MapNode &a = m_map->nodes[anchor];
    const double angle = randomFraction() * std::numbers::pi * 2;
    return {a.x + kSpreadX * std::cos(angle), a.y + kSpreadY * std::sin(angle)};
}

void EditorController::addNode() {
    if (!m_map)
        return;
    const QPointF pos = suggestNewPos();
    MapNode node;
    node.id = m_map->newNodeId();
    node.x = pos.x();
    node.y = pos.y();
    Step step{Step::Kind::AddNode, int(m_map->nodes.size()), node};
    step.selectedBefore = m_selectedId;
    m_nodes.insert(step.row, node);
    if (m_selectedId && indexOf(*m_selectedId) >= 0) {
        step.edges.append({int(m_map->edges.size()), MapEdge{*m_selectedId, node.id}});
        m_map->edges.append(step.edges.last().second);
    }
    setSelection(node.id, m_linkFrom);
    emit linksChanged();
    record(std::move(step));
    scheduleSave();
}

void EditorController::deleteSelected() {
    if (!m_map || !m_selectedId)
        return;
    const QString id = *m_selectedId;
    const int i = indexOf(id);
    Step step{Step::Kind::DeleteNode, i};
    step.selectedBefore = m_selectedId;
    if (i >= 0)
        step.node = m_map->nodes[i];
    for (int e = 0; e < m_map->edges.size(); ++e)
        if (m_map->edges[e].from == id || m_map->edges[e].to == id)
            step.edges.append({e, m_map->edges[e]});
    if (i >= 0)
        m_nodes.removed(i);
    m_map->edges.removeIf([&](const MapEdge &e) { return e.from == id || e.to == id; });
    setSelection(std::nullopt, std::nullopt);
    emit linksChanged();
    if (i >= 0 || !step.edges.isEmpty())
        record(std::move(step));
    scheduleSave();
}

void EditorController::toggleLinkMode() {
    if (!m_selectedId)
        return;
    setSelection(m_selectedId, m_linkFrom ? std::nullopt : m_selectedId);
}

void EditorController::completeLink(const QString &id) {
    if (!m_map || !m_linkFrom)
        return;
    const QString from = *m_linkFrom;
    if (id == from) {
        setSelection(m_selectedId, std::nullopt);
        return;
    }
    const bool exists = std::any_of(m_map->edges.cbegin(), m_map->edges.cend(), [&](const MapEdge &e) {
        return (e.from == from && e.to == id) || (e.from == id && e.to == from);
    });
    if (!exists) {
        Step step{Step::Kind::Link};
        step.edges.append({int(m_map->edges.size()), MapEdge{from, id}});
        m_map->edges.append(step.edges.last().second);
        record(std::move(step));
    }
    setSelection(m_selectedId, std::nullopt);
    emit linksChanged();
    scheduleSave();
}

void EditorController::scheduleSave() {
    if (m_map)
        m_saveTimer.start();
}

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
    QPointer<EditorController> self(this);
    ++m_pendingSaves;
    QString failure;
    try {
        co_await std::move(task);
    } catch (const CorvalaError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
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

QVariant EditorController::withTagAdded(const QStringList &list, const QString &text) {
    const QString tag = text.trimmed().toLower();
    if (tag.isEmpty() || list.contains(tag))
        return {};
    QStringList result = list;
    result.append(tag);
    return result;
}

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
        return QStringLiteral("Lägg till noder först.");
    return {};
}

QString EditorController::templateName(const QString &field) const {
    const QString name = field.trimmed();
    if (!name.isEmpty() || !m_map)
        return name;
    return m_map->title;
}

void EditorController::saveAsTemplate(const QString &name, const QString &description) {
    startDetached(saveAsTemplateTask(name, description));
}

QCoro::Task<> EditorController::saveAsTemplateTask(QString name, QString description) {
    if (!m_map || !m_state)
        co_return;
    QPointer<EditorController> self(this);
    AppState *state = m_state;
    MapPtr snapshot = m_map->cloneAsNew(name);
    auto tpl = std::make_shared<UserTemplate>(AppState::generateId(), name, description.trimmed(), snapshot,
                                              DateTime::nowLocal());
    try {
        co_await state->saveTemplate(tpl);
    } catch (const CorvalaError &e) {
        // No confirmation then, but the reason, rather than silence.
        if (self)
            emit self->message(e.message());
        co_return;
    }
    if (self && !self->m_left)
        emit self->message(QStringLiteral("Sparad som template: ") + name);
}

qsizetype EditorController::Step::bytes() const {
    const auto text = [](const QString &t) { return t.size() * qsizetype(sizeof(QChar)); };
    const auto node = [&](const MapNode &n) { return text(n.id) + text(n.text); };
    qsizetype n = qsizetype(sizeof(Step)) + node(this->node) + node(after) + text(titleBefore) + text(titleAfter);
    for (const QStringList *tags : {&tagsBefore, &tagsAfter})
        for (const QString &t : *tags)
            n += qsizetype(sizeof(QString)) + text(t);
    for (const auto &[row, edge] : edges)
        n += qsizetype(sizeof(QPair<int, MapEdge>)) + text(edge.from) + text(edge.to);
    return n;
}

void EditorController::record(Step step) {
    const bool continues =
        step.kind == Step::Kind::Move || step.kind == Step::Kind::Resize || step.kind == Step::Kind::Text;
    if (continues && m_stepOpen && !m_undo.isEmpty() && m_undo.last().kind == step.kind
        && m_undo.last().row == step.row) {
        m_historyBytes -= m_undo.last().bytes();
        m_undo.last().after = step.after;
        m_historyBytes += m_undo.last().bytes();
        return;
    }
    const bool couldUndo = canUndo(), couldRedo = canRedo();
    m_historyBytes += step.bytes();
    m_undo.append(std::move(step));
    for (const Step &dropped : std::as_const(m_redo))
        m_historyBytes -= dropped.bytes();
    m_redo.clear();
    // The oldest steps go first once the history is long or large: a long
    // session must not grow without end.
    while (m_undo.size() > 1 && (m_undo.size() > kMaxUndoSteps || m_historyBytes > kMaxUndoBytes)) {
        m_historyBytes -= m_undo.first().bytes();
        m_undo.removeFirst();
    }
    m_stepOpen = continues;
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

void EditorController::changeNode(int row, const MapNode &value, bool geometry) {
    if (row < 0 || row >= m_map->nodes.size())
        return;
    MapNode &n = m_map->nodes[row];
    if (geometry) {
        n.x = value.x;
        n.y = value.y;
        n.w = value.w;
        n.h = value.h;
        m_nodes.geometryChanged(row);
    } else {
        n.text = value.text;
        m_nodes.textChanged(row);
    }
}

void EditorController::apply(const Step &step, bool forward) {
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
        if (step.kind == Step::Kind::AddNode)
            setSelection(forward ? std::optional(step.node.id) : step.selectedBefore, m_linkFrom);
        else if (forward)
            setSelection(std::nullopt, std::nullopt);
        else
            setSelection(step.selectedBefore, m_linkFrom);
        break;
    case Step::Kind::Move:
    case Step::Kind::Resize: changeNode(step.row, forward ? step.after : step.node, true); break;
    case Step::Kind::Text: changeNode(step.row, forward ? step.after : step.node, false); break;
    case Step::Kind::Link: forward ? insertEdges() : removeEdges(); break;
    case Step::Kind::Tags:
        m_map->tags = forward ? step.tagsAfter : step.tagsBefore;
        emit tagsChanged();
        break;
    case Step::Kind::Title:
        m_map->title = forward ? step.titleAfter : step.titleBefore;
        emit titleChanged();
        break;
    }
    dropVanishedSelection();
    if (step.kind != Step::Kind::Tags && step.kind != Step::Kind::Title)
        emit linksChanged();
    scheduleSave();
}

void EditorController::dropVanishedSelection() {
    const auto present = [&](const std::optional<QString> &id) -> std::optional<QString> {
        if (id && indexOf(*id) >= 0)
            return id;
        return std::nullopt;
    };
    setSelection(present(m_selectedId), present(m_linkFrom));
}
