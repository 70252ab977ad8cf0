// SPDX-License-Identifier: Apache-2.0

#include "painted_node.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

// Paints items through QPainter where Qt Quick runs on its software renderer. An item asks
// paintsWithPainter while it syncs and hands a callback to setPaint; render later fetches the
// window's painter, sets clip, transform and opacity, and runs the callback. drawPatch and
// paintBox are the drawing routines for such callbacks. The painter belongs to the window, so its
// state is saved first and restored afterwards.
PaintedNode::PaintedNode(QQuickWindow *window, const QRectF &bounds) : m_window(window), m_bounds(bounds) {}

void PaintedNode::setPaint(Paint paint, const QRectF &bounds) {
    m_paint = std::move(paint);
    m_bounds = bounds;
    markDirty(QSGNode::DirtyMaterial);
}

void PaintedNode::render(const RenderState *state) {
    if (!m_paint || !m_window)
        return;
    auto *painter = static_cast<QPainter *>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter || !painter->device())
        return;
    painter->save();
    // The clip is in the device's units and must come before the transform.
    const QRegion *clip = state ? state->clipRegion() : nullptr;
    QRectF device(0, 0, painter->device()->width(), painter->device()->height());
    if (clip && !clip->isEmpty()) {
        painter->setClipRegion(*clip, Qt::ReplaceClip);
        device = device.intersected(clip->boundingRect());
    }
    const QTransform transform = matrix() ? matrix()->toTransform() : QTransform();
    painter->setTransform(transform);
    // The renderer does not apply opacity to a render node's own drawing, so the opacity of the
    // nodes above is set here.
    painter->setOpacity(inheritedOpacity());
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    bool invertible = false;
    const QTransform back = transform.inverted(&invertible);
    // The clipped device area is mapped back into item units to tell the callback what shows. A
    // transform that cannot be inverted, such as a scale of zero, falls back to the whole bounds.
    const QRectF visible = invertible ? back.mapRect(device).intersected(m_bounds) : m_bounds;
    if (!visible.isEmpty())
        m_paint(*painter, visible);
    painter->restore();
}

bool paintsWithPainter(const QQuickItem *item) {
    const QQuickWindow *w = item ? item->window() : nullptr;
    return w && w->rendererInterface()
           && w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

void drawPatch(QPainter &p, const QRectF &target, const QImage &patch, double edge, bool middle) {
    const double side = patch.width();
    const double xs[4] = {target.left(), target.left() + edge, target.right() - edge, target.right()};
    const double ys[4] = {target.top(), target.top() + edge, target.bottom() - edge, target.bottom()};
    // The source cuts leave a single stretchable pixel in the middle: a patch 57 wide with an edge
    // of 28 is cut at 0, 28, 29 and 57.
    const double ss[4] = {0, edge, edge + 1, side};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !middle)
                continue;
            // When the target is no wider or higher than two edges, the middle column or row is
            // empty or reversed and is skipped.
            if (xs[col + 1] > xs[col] && ys[row + 1] > ys[row])
                p.drawImage(QRectF(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1])), patch,
                            QRectF(QPointF(ss[col], ss[row]), QPointF(ss[col + 1], ss[row + 1])));
        }
}

void paintBox(QPainter &p, const QRectF &box, const BoxLook &look, double pixel) {
    if (box.isEmpty())
        return;
    const double radius = std::clamp(look.radius, 0.0, std::min(box.width(), box.height()) / 2);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, look.topLeft);
    fill.setColorAt(1, look.bottomRight);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    p.fillPath(shape, fill);
    const double width = std::max(look.borderWidth, pixel);
    QColor ink = look.border;
    // A border of 0.5 with a pixel of 1 is stroked 1 wide at half its alpha. A border of 0 ends
    // with no alpha, so just the fill is drawn.
    ink.setAlphaF(float(ink.alphaF() * look.borderWidth / width));
    if (ink.alpha() == 0 || width <= 0)
        return;
    // A stroke straddles its path, so the path is inset by half the width to keep the border
    // inside the box. With radius 12 and width 2 the path's radius is 11, and the stroke's outer
    // edge keeps 12.
    const double half = width / 2, inner = std::max(0.0, radius - half);
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(half, half, -half, -half), inner, inner);
    p.strokePath(edge, QPen(ink, width));
}
