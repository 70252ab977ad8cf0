// SPDX-License-Identifier: Apache-2.0

#include "node_box.h"

#include "vertex_colour_node.h"

// Draws a box as coloured triangles through the Qt scene graph. A change of size asks for a
// repaint, and a repaint builds the mesh again and copies it into the geometry node kept from the
// last one.
NodeBox::NodeBox(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void NodeBox::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *NodeBox::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    // `old` is null on the first paint and after an empty size deleted the node, so it is made
    // again here.
    if (!node)
        node = newVertexColourNode();
    QList<QSGGeometry::ColoredPoint2D> vertices;
    QList<quint32> indices;
    appendBox(vertices, indices, QRectF(0, 0, width(), height()), m_look, 1.0 / m_zoom);
    QSGGeometry *g = node->geometry();
    g->allocate(int(vertices.size()), int(indices.size()));
    std::copy(vertices.cbegin(), vertices.cend(), g->vertexDataAsColoredPoint2D());
    std::copy(indices.cbegin(), indices.cend(), g->indexDataAsUInt());
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
