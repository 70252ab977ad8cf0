// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "ui/drawing/box_geometry.h"

#include <QImage>
#include <QRectF>
#include <QSGRenderNode>
#include <functional>

class QPainter;
class QQuickItem;
class QQuickWindow;

// Qt Quick's software renderer (used where there is no OpenGL) draws
// pictures and rectangles but no geometry of our own: items built of
// triangles paint the same shapes with QPainter there, through this node.
// What it paints is handed over whole when the item syncs, so that painting
// reads nothing the item may change meanwhile.
class PaintedNode : public QSGRenderNode {
public:
    // `visible` is the part of the item's area that is to be painted now,
    // in the item's units.
    using Paint = std::function<void(QPainter &painter, const QRectF &visible)>;

    PaintedNode(QQuickWindow *window, const QRectF &bounds);

    void setPaint(Paint paint, const QRectF &bounds);

    void render(const RenderState *state) override;
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_bounds; }
    StateFlags changedStates() const override { return {}; }

private:
    QQuickWindow *m_window;
    QRectF m_bounds;
    Paint m_paint;
};

// Whether `item` is drawn by the software renderer.
bool paintsWithPainter(const QQuickItem *item);

// A nine-patch picture (SoftShadow::patch) over `target`: its corners, `edge`
// pixels square, keep their size, its edges and middle stretch. The middle
// is left out when something opaque covers it.
void drawPatch(QPainter &painter, const QRectF &target, const QImage &patch, double edge, bool middle);

// The box of BoxLook painted: its gradient fill and the border inside its
// edge; a border thinner than `pixel` is a pixel wide and as much fainter.
void paintBox(QPainter &painter, const QRectF &box, const BoxLook &look, double pixel);
