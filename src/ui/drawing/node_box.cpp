// SPDX-License-Identifier: Apache-2.0

#include "node_box.h"

#include "ui/drawing/painted_node.h"
#include "ui/drawing/vertex_colour_node.h"

// Draws a rounded gradient box as a scene graph item, in one of two ways chosen at each sync.
// Under the software renderer a PaintedNode carries a callback to paintBox; otherwise appendBox
// builds triangles for two child nodes, an opaque fill and a blended edge. Setters and size
// changes call update(), after which updatePaintNode rebuilds everything from m_look, m_zoom and
// the size.
NodeBox::NodeBox(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void NodeBox::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The box is built from the item's own origin, so a mere move leaves its triangles valid.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *NodeBox::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    if (paintsWithPainter(this)) {
        auto *node = old && old->type() == QSGNode::RenderNodeType ? static_cast<PaintedNode *>(old) : nullptr;
        const QRectF box(0, 0, width(), height());
        if (!node)
            node = new PaintedNode(window(), box);
        node->setPaint([box, look = m_look, pixel = 1.0 / m_zoom](QPainter &p, const QRectF &) {
            paintBox(p, box, look, pixel);
        }, box);
        return node;
    }
    // The opaque fill and the blended edge, each its own geometry.
    QSGNode *root = old;
    if (!root) {
        root = new QSGNode;
        QSGGeometryNode *fill = newVertexColourNode();
        fill->setMaterial(newOpaqueVertexColourMaterial());
        // The fill goes in first and the edge last: the put calls below tell the two apart by that
        // position alone.
        root->appendChildNode(fill);
        root->appendChildNode(newVertexColourNode());
    }
    QList<QSGGeometry::ColoredPoint2D> vertices;
    QList<quint32> indices;
    OpaqueTriangles opaque;
    // At zoom 2 a screen pixel is 0.5 units. A translucent fill leaves `opaque` empty and goes
    // into the blended lists, so the first child then gets no triangles.
    appendBox(vertices, indices, QRectF(0, 0, width(), height()), m_look, 1.0 / m_zoom, &opaque);
    const auto put = [](QSGNode *n, const QList<QSGGeometry::ColoredPoint2D> &v, const QList<quint32> &i) {
        auto *node = static_cast<QSGGeometryNode *>(n);
        QSGGeometry *g = node->geometry();
        g->allocate(int(v.size()), int(i.size()));
        std::copy(v.cbegin(), v.cend(), g->vertexDataAsColoredPoint2D());
        std::copy(i.cbegin(), i.cend(), g->indexDataAsUInt());
        node->markDirty(QSGNode::DirtyGeometry);
    };
    put(root->firstChild(), opaque.vertices, opaque.indices);
    put(root->lastChild(), vertices, indices);
    return root;
}
