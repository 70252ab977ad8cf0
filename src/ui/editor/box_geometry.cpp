// SPDX-License-Identifier: Apache-2.0

#include "box_geometry.h"

#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using CP = QSGGeometry::ColoredPoint2D;

CP point(QPointF p, QColor c, double alpha = 1) {
    const double a = c.alphaF() * alpha;
    CP v;
    v.set(float(p.x()), float(p.y()), uchar(std::lround(c.red() * a)), uchar(std::lround(c.green() * a)),
          uchar(std::lround(c.blue() * a)), uchar(std::lround(255 * a)));
    return v;
}

QColor mix(QColor a, QColor b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

QSGMaterial *newOpaqueVertexColourMaterial() {
    auto *material = new QSGVertexColorMaterial;
    material->setFlag(QSGMaterial::Blending, false);
    return material;
}

void appendBox(QList<CP> &vertices, QList<quint32> &indices, const QRectF &box, const BoxLook &look, double pixel,
               OpaqueTriangles *opaque) {
    if (box.isEmpty())
        return;
    const double radius = std::clamp(look.radius, 0.0, std::min(box.width(), box.height()) / 2);
    // Enough points per corner for a smooth arc at the size it shows.
    const int perCorner = std::clamp(int(std::ceil(radius / pixel / 3)), 1, 8);
    const int ring = 4 * (perCorner + 1);
    const double border = std::max(look.borderWidth, pixel);
    const double ink = look.borderWidth / border;
    const double fringe = std::min(pixel, border);

    // The gradient runs along the diagonal: its lines of equal colour are
    // perpendicular to it, as a linear gradient from corner to corner is.
    const QPointF diagonal(box.width(), box.height());
    const double diagonalSq = diagonal.x() * diagonal.x() + diagonal.y() * diagonal.y();
    const auto fillAt = [&](QPointF p) {
        const QPointF d = p - box.topLeft();
        return mix(look.topLeft, look.bottomRight, (d.x() * diagonal.x() + d.y() * diagonal.y()) / diagonalSq);
    };

    // Each outline point, with its outward direction.
    QList<QPointF> points, normals;
    points.reserve(ring);
    normals.reserve(ring);
    const QPointF centres[4] = {{box.left() + radius, box.top() + radius},
                                {box.right() - radius, box.top() + radius},
                                {box.right() - radius, box.bottom() - radius},
                                {box.left() + radius, box.bottom() - radius}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= perCorner; ++i) {
            const double a = std::numbers::pi * (1 + c * 0.5 + 0.5 * i / perCorner);
            const QPointF dir(std::cos(a), std::sin(a));
            points.append(centres[c] + dir * radius);
            normals.append(dir);
        }

    // Rings from outside in: the faded edge, the border's outer and inner
    // edges, then the fill's edge and the fill's centre.
    const QColor borderColour = look.border;
    const quint32 base = quint32(vertices.size());
    // A border no wider than the fringe has no solid part: its two middle
    // rings would coincide, and their strip would be triangles of no area.
    const bool solid = border - fringe > 1e-9;
    const int kPerPoint = solid ? 4 : 3;
    for (int i = 0; i < ring; ++i) {
        const QPointF p = points[i], n = normals[i];
        vertices.append(point(p + n * (fringe / 2), borderColour, 0));
        vertices.append(point(p - n * (fringe / 2), borderColour, ink));
        if (solid)
            vertices.append(point(p - n * (border - fringe / 2), borderColour, ink));
        vertices.append(point(p - n * (border + fringe / 2), fillAt(p - n * border)));
    }
    if (opaque && look.topLeft.alpha() == 255 && look.bottomRight.alpha() == 255) {
        // The same fill's edge points, so that the two meet without a seam.
        const quint32 first = quint32(opaque->vertices.size());
        for (int i = 0; i < ring; ++i)
            opaque->vertices.append(vertices[qsizetype(base) + i * kPerPoint + kPerPoint - 1]);
        const quint32 centre = quint32(opaque->vertices.size());
        opaque->vertices.append(point(box.center(), fillAt(box.center())));
        for (int i = 0; i < ring; ++i)
            opaque->indices.append({centre, first + quint32(i), first + quint32((i + 1) % ring)});
        for (int i = 0; i < ring; ++i) {
            const quint32 a = base + quint32(i * kPerPoint), b = base + quint32(((i + 1) % ring) * kPerPoint);
            for (quint32 k = 0; k + 1 < quint32(kPerPoint); ++k)
                indices.append({a + k, b + k, b + k + 1, a + k, b + k + 1, a + k + 1});
        }
        return;
    }
    const quint32 centre = quint32(vertices.size());
    vertices.append(point(box.center(), fillAt(box.center())));
    for (int i = 0; i < ring; ++i) {
        const quint32 a = base + quint32(i * kPerPoint), b = base + quint32(((i + 1) % ring) * kPerPoint);
        for (quint32 k = 0; k + 1 < kPerPoint; ++k)
            indices.append({a + k, b + k, b + k + 1, a + k, b + k + 1, a + k + 1});
        indices.append({centre, a + kPerPoint - 1, b + kPerPoint - 1});
    }
}
