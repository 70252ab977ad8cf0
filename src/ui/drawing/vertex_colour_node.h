// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

// A node of indexed triangles coloured per vertex (premultiplied), empty
// until the caller allocates its geometry.
inline QSGGeometryNode *newVertexColourNode() {
    auto *node = new QSGGeometryNode;
    auto *geometry =
        new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}
