// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSGGeometry>

// How a node's box is drawn: a rounded rectangle filled with a gradient from
// its top-left to its bottom-right corner, inside a border.
struct BoxLook {
    QColor topLeft;
    QColor bottomRight;
    QColor border;
    double borderWidth = 1.1;
    double radius = 12;
};

// Appends the box to vertex-colour triangles (premultiplied colours). `pixel`
// is the size of one screen pixel in the box's units: the outer edge fades
// over it, which antialiases the box at any zoom, and a border thinner than a
// pixel is drawn one pixel wide and as much fainter.
//
// With `opaque` given and an opaque fill, the fill inside the border goes
// there instead: drawn without blending, it hides what lies under the box
// from a software rasteriser, which then neither shades nor blends it.
struct OpaqueTriangles {
    QList<QSGGeometry::ColoredPoint2D> vertices;
    QList<quint32> indices;
};
void appendBox(QList<QSGGeometry::ColoredPoint2D> &vertices, QList<quint32> &indices, const QRectF &box,
               const BoxLook &look, double pixel, OpaqueTriangles *opaque = nullptr);
// A material for vertex-colour triangles that are all opaque.
class QSGMaterial;
QSGMaterial *newOpaqueVertexColourMaterial();
