// SPDX-License-Identifier: Apache-2.0

#include "link_labels_model.h"

#include "editor/map_canvas.h"
#include "models/link_curve.h"

#include <QSet>
#include <climits>

// Supplies a list model with one row per labelled link near the viewed part of the map, each
// holding the link's row, label text, colour and curve middle. Setters and the editor's link and
// map signals lead to refresh(), which builds the wanted rows afresh and then turns the kept list
// into them with as few model changes as it can. Rows stay in ascending link order throughout, and
// that merge relies on it.
LinkLabelsModel::LinkLabelsModel(QObject *parent) : QAbstractListModel(parent) {}

// The old editor's connections are cut before the new ones are made, so only the current editor
// triggers updates. With a null editor nothing is connected and the closing refresh empties the
// list.
void LinkLabelsModel::setEditor(EditorController *editor) {
    if (editor == m_editor)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_editor = editor;
    // While frozen, signals from the editor are ignored; setFrozen(false) catches up with one
    // refresh. The setters call refresh() directly and so work even when frozen.
    const auto follow = [this] {
        if (!m_frozen)
            refresh();
    };
    if (editor)
        m_connections = {connect(editor, &EditorController::linksChanged, this, follow),
                         connect(editor, &EditorController::mapChanged, this, follow)};
    emit editorChanged();
    refresh();
}

void LinkLabelsModel::setViewRect(const QRectF &rect) {
    if (rect == m_view)
        return;
    m_view = rect;
    emit viewRectChanged();
    // The rows already reach beyond the view, so a scroll that stays inside the covered area costs
    // nothing.
    if (!m_covered.contains(rect))
        refresh();
}

void LinkLabelsModel::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    emit enabledChanged();
    refresh();
}

void LinkLabelsModel::setOnlyNode(const QString &id) {
    if (id == m_only)
        return;
    m_only = id;
    emit nodesChanged();
    refresh();
}

void LinkLabelsModel::setExceptNode(const QString &id) {
    if (id == m_except)
        return;
    m_except = id;
    emit nodesChanged();
    refresh();
}

void LinkLabelsModel::setFrozen(bool on) {
    if (on == m_frozen)
        return;
    m_frozen = on;
    emit frozenChanged();
    if (!on)
        refresh();
}

void LinkLabelsModel::refresh() {
    QList<Row> rows;
    const std::shared_ptr<const Corvala> map = m_editor ? m_editor->map() : nullptr;
    // The view grown on each side by kReach times its size; setViewRect tests against this until
    // the next refresh.
    m_covered = m_view.adjusted(-m_view.width() * kReach, -m_view.height() * kReach, m_view.width() * kReach,
                                m_view.height() * kReach);
    if (map && m_enabled) {
        const QPointF centre(MapCanvas::kCentre, MapCanvas::kCentre);
        // Most links have no label: the labelled ones are found again only
        // when the links change (the map's edges part from the copy kept
        // here as soon as they are written to), not at every step of a drag.
        if (m_labelledOf != map.get() || m_edgesSeen.constData() != map->edges.constData()
            || m_edgesSeen.size() != map->edges.size()) {
            m_labelled.clear();
            for (qsizetype i = 0; i < map->edges.size(); ++i)
                if (!map->edges[i].label.isEmpty())
                    m_labelled.append(i);
            // Holding this shared copy does two things: a write to the map's list must detach to a
            // new buffer, and the old buffer stays alive, so its address cannot be reused by a
            // different list.
            m_edgesSeen = map->edges;
            m_labelledOf = map.get();
        }
        for (const qsizetype i : std::as_const(m_labelled)) {
            const MapEdge &edge = map->edges[i];
            const int from = m_editor->rowOf(edge.from), to = m_editor->rowOf(edge.to);
            // A link whose end names no node has no curve, so it gets no label.
            if (from < 0 || to < 0)
                continue;
            const LinkCurve::Ends e{from, to, i};
            if (!m_only.isEmpty() && edge.from != m_only && edge.to != m_only)
                continue;
            if (!m_except.isEmpty() && (edge.from == m_except || edge.to == m_except))
                continue;
            const MapNode &a = map->nodes[e.from], &b = map->nodes[e.to];
            const QPointF mid = LinkCurve::between({a.x, a.y}, {b.x, b.y}).pointAt(0.5);
            // The view rectangle is offset from map units by the canvas centre, hence the
            // addition; the row itself keeps the plain map position. An empty view filters
            // nothing.
            if (!m_view.isEmpty() && !m_covered.contains(mid + centre))
                continue;
            rows.append({int(e.edge), Corvala::shown(edge.label), edge.color, mid});
            // Exactly kMaxShown labels are still shown; one more and none are, rather than an
            // arbitrary first part.
            if (rows.size() > kMaxShown) {
                rows.clear();
                break;
            }
        }
    }
    const int selected = m_editor ? m_editor->selectedLink() : -1;
    // Only the link rows are compared here; a changed text, colour or position is handled by the
    // last loop.
    const bool sameSet = rows.size() == m_rows.size()
                         && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                       [](const Row &x, const Row &y) { return x.link == y.link; });
    if (!sameSet) {
        // Both lists are in edge order: the rows gone are removed and the new
        // ones put in, a run at a time, so that a view that moves on makes
        // only the labels it brings, not every label in view again.
        QSet<int> wanted;
        wanted.reserve(rows.size());
        for (const Row &r : std::as_const(rows))
            wanted.insert(r.link);
        // Goes from the end so that a removal never shifts rows still to be checked. With links 2,
        // 5, 7, 9 and 2, 4, 6, 9 wanted, rows 1 to 2 go in one run, leaving 2, 9.
        for (qsizetype end = m_rows.size(); end > 0;) {
            if (wanted.contains(m_rows[end - 1].link)) {
                --end;
                continue;
            }
            qsizetype begin = end - 1;
            while (begin > 0 && !wanted.contains(m_rows[begin - 1].link))
                --begin;
            beginRemoveRows({}, int(begin), int(end - 1));
            m_rows.remove(begin, end - begin);
            endRemoveRows();
            end = begin;
        }
        // What is left is an ordered subset of the wanted rows, so at a mismatch the wanted link
        // is the smaller and each run holds at least one row. Continuing the example, at i = 1
        // next is 9, so 4 and 6 go in as rows 1 to 2 and i moves to 3, where 9 matches.
        for (qsizetype i = 0; i < rows.size();) {
            if (i < m_rows.size() && m_rows[i].link == rows[i].link) {
                ++i;
                continue;
            }
            // The new rows up to the next one already here.
            const int next = i < m_rows.size() ? m_rows[i].link : INT_MAX;
            qsizetype end = i;
            while (end < rows.size() && rows[end].link < next)
                ++end;
            beginInsertRows({}, int(i), int(end - 1));
            m_rows.insert(i, end - i, Row{});
            // The blank rows are filled before endInsertRows(), so views told of them read real
            // values.
            std::copy(rows.cbegin() + i, rows.cbegin() + end, m_rows.begin() + i);
            endInsertRows();
            i = end;
        }
        emit countChanged();
    }
    // Both lists now have the same links at the same positions, so they can be compared index by
    // index.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool selectionMoved = (rows[i].link == selected) != (rows[i].link == m_selected);
        if (!(rows[i] == m_rows[i]) || selectionMoved) {
            m_rows[i] = rows[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    m_selected = selected;
}

// A flat list: rows have no children, so a valid parent gives 0.
int LinkLabelsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant LinkLabelsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    switch (role) {
    case LinkRole: return r.link;
    case LabelRole: return r.label;
    case XRole: return r.at.x();
    case YRole: return r.at.y();
    case ColorRole: return r.color;
    case SelectedRole: return r.link == m_selected;
    default: return {};
    }
}

// Delegates bind to these names, so renaming one here means changing them too.
QHash<int, QByteArray> LinkLabelsModel::roleNames() const {
    return {{LinkRole, "link"}, {LabelRole, "label"},     {XRole, "labelX"},
            {YRole, "labelY"},  {ColorRole, "linkColor"}, {SelectedRole, "selected"}};
}
