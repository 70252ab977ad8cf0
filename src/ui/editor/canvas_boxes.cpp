// SPDX-License-Identifier: Apache-2.0

#include "canvas_boxes.h"

#include "editor/map_canvas.h"

#include "vertex_colour_node.h"
#include <QGuiApplication>
#include <QSGGeometryNode>
#include <QStyleHints>
#include <cmath>
#include <numbers>

namespace {

using CP = QSGGeometry::ColoredPoint2D;

// Scales each colour channel by the opacity, because the vertex-colour material blends
// premultiplied colours: red 200 at alpha 128 is stored as red 100, alpha 128.
void setPoint(CP &v, QPointF p, QColor c) {
    const double a = c.alphaF();
    v.set(float(p.x()), float(p.y()), uchar(std::lround(c.red() * a)), uchar(std::lround(c.green() * a)),
          uchar(std::lround(c.blue() * a)), uchar(std::lround(255 * a)));
}

QColor mix(QColor a, QColor b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The outline of a rounded rectangle, clockwise from the top-left corner's arc.
QList<QPointF> outline(QRectF r, double radius, int perCorner) {
    // Each corner gives perCorner + 1 points, both ends of its arc included, so the straight sides
    // appear by joining one arc's last point to the next arc's first.
    QList<QPointF> out;
    const QPointF centres[4] = {{r.left() + radius, r.top() + radius},
                                {r.right() - radius, r.top() + radius},
                                {r.right() - radius, r.bottom() - radius},
                                {r.left() + radius, r.bottom() - radius}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= perCorner; ++i) {
            // With y pointing down, angle pi is the left end of the top-left arc and 1.5 pi its
            // top; each further corner starts a quarter turn on. Three steps per corner are 30
            // degrees each.
            const double a = std::numbers::pi * (1 + c * 0.5 + 0.5 * i / perCorner);
            out.append(centres[c] + QPointF(std::cos(a), std::sin(a)) * radius);
        }
    return out;
}

} // namespace

CanvasBoxes::CanvasBoxes(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void CanvasBoxes::setEditor(EditorController *e) {
    if (e == m_editor)
        return;
    // Drops every connection from the old editor first, or its signals would go on redrawing this
    // item.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = e;
    // An inactive item draws nothing, so editor signals are skipped then; setActive() asks for the
    // repaint that catches up.
    const auto redraw = [this] {
        if (m_active)
            update();
    };
    if (e) {
        connect(e, &EditorController::linksChanged, this, redraw);
        connect(e, &EditorController::selectionChanged, this, redraw);
    }
    emit editorChanged();
    update();
}

void CanvasBoxes::setActive(bool a) {
    if (a == m_active)
        return;
    m_active = a;
    // While inactive the item accepts no button, so presses reach whatever lies beneath.
    setAcceptedMouseButtons(a ? Qt::LeftButton : Qt::NoButton);
    emit changed();
    update();
}

void CanvasBoxes::setZoom(qreal z) {
    // The negated test also turns away NaN. m_zoom stays above zero, which the division in
    // updatePaintNode() relies on.
    if (z == m_zoom || !(z > 0))
        return;
    m_zoom = z;
    emit changed();
    if (m_active)
        update();
}

QString CanvasBoxes::nodeAt(const Corvala &map, QPointF p) {
    // The last node is drawn on top; the first id found from there wins the press.
    for (auto it = map.nodes.crbegin(); it != map.nodes.crend(); ++it) {
        // A node's x and y are its centre, measured from the canvas centre: x 0 and w 100 span
        // kCentre - 50 to kCentre + 50. The rounded corners count as part of the box here.
        const QRectF box(MapCanvas::kCentre + it->x - it->w / 2, MapCanvas::kCentre + it->y - it->h / 2, it->w, it->h);
        if (box.contains(p))
            return it->id;
    }
    return {};
}

bool CanvasBoxes::contains(const QPointF &point) const {
    if (QQuickItem::contains(point))
        return true;
    const MapPtr map = m_active && m_editor ? m_editor->map() : nullptr;
    return map && !nodeAt(*map, point).isEmpty();
}

QSGNode *CanvasBoxes::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    if (!m_active || !map || map->nodes.isEmpty()) {
        // Returning null tells the scene graph there is nothing to draw, and the old node must be
        // deleted here before that.
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node)
        node = newVertexColourNode();
    constexpr int kPerCorner = 3;
    constexpr int kRing = 4 * (kPerCorner + 1);
    // One centre, 16 fill points and 16 outer and inner border pairs: 49 vertices a node, with 48
    // fill and 96 border indices. The loops below must write exactly as many as are allocated.
    const int perNode = 1 + kRing + 2 * kRing;
    QSGGeometry *g = node->geometry();
    g->allocate(int(map->nodes.size()) * perNode, int(map->nodes.size()) * (3 * kRing + 6 * kRing));
    CP *v = g->vertexDataAsColoredPoint2D();
    quint32 *idx = g->indexDataAsUInt();
    quint32 base = 0;
    // At least one screen pixel wide: at zoom 0.25 the border is 4 units, at zoom 1 it is 1.1.
    const double borderWidth = std::max(1.1, 1.0 / m_zoom);
    const QString selected = m_editor->selectedId(), source = m_editor->linkFrom();
    // List order is paint order, so later nodes cover earlier ones, which nodeAt() matches by
    // searching from the end.
    for (const MapNode &n : map->nodes) {
        const QRectF box(MapCanvas::kCentre + n.x - n.w / 2, MapCanvas::kCentre + n.y - n.h / 2, n.w, n.h);
        const double radius = std::clamp(n.h / 2, 12.0, 22.0);
        // A node that is both link source and selected shows the source colour.
        const QColor edge = n.id == source ? m_source : n.id == selected ? m_selected : m_border;
        const auto fillAt = [&](QPointF p) { return mix(m_top, m_bottom, (p.y() - box.top()) / box.height()); };
        // The radius is capped again at half the shorter side, or the arcs would overlap: a height
        // of 16 gives 12 from the clamp, then 8 here.
        const QList<QPointF> ring = outline(box, std::min(radius, std::min(n.w, n.h) / 2), kPerCorner);
        setPoint(v[0], box.center(), fillAt(box.center()));
        for (int i = 0; i < kRing; ++i)
            setPoint(v[1 + i], ring[i], fillAt(ring[i]));
        for (int i = 0; i < kRing; ++i) {
            // The inner border point moves towards the box's centre, so the border never reaches
            // outside the box. A point on the centre itself has no direction and stays put.
            const QPointF out = ring[i] - box.center();
            const double len = std::hypot(out.x(), out.y());
            const QPointF inward = len > 0 ? out / len * borderWidth : QPointF();
            // The ring is stored again because a vertex holds one colour, and the border's differs
            // from the fill's.
            setPoint(v[1 + kRing + 2 * i], ring[i], edge);
            setPoint(v[1 + kRing + 2 * i + 1], ring[i] - inward, edge);
        }
        // A fan of triangles around the centre; the modulo joins the last ring point back to the
        // first.
        for (int i = 0; i < kRing; ++i) {
            const quint32 a = base + 1 + quint32(i), b = base + 1 + quint32((i + 1) % kRing);
            *idx++ = base;
            *idx++ = a;
            *idx++ = b;
        }
        for (int i = 0; i < kRing; ++i) {
            const quint32 o0 = base + 1 + kRing + quint32(2 * i), i0 = o0 + 1;
            const quint32 o1 = base + 1 + kRing + quint32(2 * ((i + 1) % kRing)), i1 = o1 + 1;
            for (quint32 k : {o0, o1, i1, o0, i1, i0})
                *idx++ = k;
        }
        // The write pointer and the index base advance together, as indices count from the start
        // of the whole buffer.
        v += perNode;
        base += quint32(perNode);
    }
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

void CanvasBoxes::mousePressEvent(QMouseEvent *event) {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    // An empty m_pressedId means no press is under way, and the move and release handlers test for
    // that.
    m_pressedId = map ? nodeAt(*map, event->position()) : QString();
    if (m_pressedId.isEmpty()) {
        event->ignore(); // the canvas pans or takes the tap
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    m_pressPos = m_lastPos = event->position();
    m_dragging = false;
    event->accept();
}

void CanvasBoxes::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressedId.isEmpty() || !m_editor)
        return;
    const QPointF pos = event->position();
    if (!m_dragging) {
        // The threshold is in screen pixels; positions here are canvas units.
        if (QLineF(m_pressPos, pos).length() * m_zoom < QGuiApplication::styleHints()->startDragDistance())
            return;
        // Set once per press, so beginGesture() runs a single time, before the first moveNode().
        m_dragging = true;
        m_editor->beginGesture();
    }
    // This item lies inside the zoomed canvas: its positions are canvas units already.
    const QPointF d = pos - m_lastPos;
    // Until the drag starts m_lastPos is still the press position, so the first move includes the
    // distance spent reaching the threshold and the box keeps up with the pointer.
    m_lastPos = pos;
    m_editor->moveNode(m_pressedId, d.x(), d.y());
}

void CanvasBoxes::mouseReleaseEvent(QMouseEvent *) {
    if (!m_pressedId.isEmpty() && !m_dragging && m_editor)
        m_editor->tapNode(m_pressedId);
    // The drag is one step of the editor's undo history.
    if (m_dragging && m_editor)
        m_editor->endGesture();
    m_pressedId.clear();
    m_dragging = false;
}

// Losing the grab ends a running drag but never counts as a tap. Clearing m_dragging here and on
// release keeps endGesture() to one call per drag.
void CanvasBoxes::mouseUngrabEvent() {
    if (m_dragging && m_editor)
        m_editor->endGesture();
    m_pressedId.clear();
    m_dragging = false;
}
