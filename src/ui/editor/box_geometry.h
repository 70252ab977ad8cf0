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
void appendBox(QList<QSGGeometry::ColoredPoint2D> &vertices, QList<quint32> &indices, const QRectF &box,
               const BoxLook &look, double pixel);
