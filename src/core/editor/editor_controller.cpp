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
    m_nodes.reset(m_map);
    emit mapChanged();
    emit titleChanged();
    emit tagsChanged();
    emit selectionChanged();
    emit linksChanged();
    return bool(m_map);
}

int EditorController::indexOf(const QString &id) const {
    if (!m_map)
        return -1;
    for (int i = 0; i < m_map->nodes.size(); ++i)
        if (m_map->nodes[i].id == id)
            return i;
    return -1;
}

void EditorController::setSelection(std::optional<QString> selected, std::optional<QString> linkFrom) {
    if (selected == m_selectedId && linkFrom == m_linkFrom)
        return;
    const bool linkChanged = linkFrom != m_linkFrom;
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
    if (i < 0)
        return;
    m_map->nodes[i].x += dx;
    m_map->nodes[i].y += dy;
    m_nodes.geometryChanged(i);
    emit linksChanged();
    scheduleSave();
}

void EditorController::resizeNode(const QString &id, double dw, double dh) {
    const int i = indexOf(id);
    if (i < 0)
        return;
    MapNode &n = m_map->nodes[i];
    n.w = std::clamp(n.w + dw, kMinWidth, kMaxWidth);
    n.h = std::clamp(n.h + dh, kMinHeight, kMaxHeight);
    m_nodes.geometryChanged(i);
    emit linksChanged();
    scheduleSave();
}

void EditorController::setNodeText(const QString &id, const QString &text) {
    const int i = indexOf(id);
    if (i < 0)
        return;
    if (m_map->nodes[i].text != text) {
        m_map->nodes[i].text = text;
        m_nodes.textChanged(i);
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
    m_map->nodes.append(node);
    m_nodes.appended();
    if (m_selectedId && indexOf(*m_selectedId) >= 0)
        m_map->edges.append(MapEdge{*m_selectedId, node.id});
    setSelection(node.id, m_linkFrom);
    emit linksChanged();
    scheduleSave();
}

void EditorController::deleteSelected() {
    if (!m_map || !m_selectedId)
        return;
    const QString id = *m_selectedId;
    const int i = indexOf(id);
    if (i >= 0)
        m_nodes.removed(i);
    m_map->edges.removeIf([&](const MapEdge &e) { return e.from == id || e.to == id; });
    setSelection(std::nullopt, std::nullopt);
    emit linksChanged();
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
    if (!exists)
        m_map->edges.append(MapEdge{from, id});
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
    m_map->tags = tags;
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
    m_map->title = title;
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
