// SPDX-License-Identifier: Apache-2.0

#include "box_geometry.h"

#include <QSGVertexColorMaterial>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using CP = QSGGeometry::ColoredPoint2D;

// A colour as premultiplied-ready floats; boxes are built by the thousand.
struct Rgba {
    float r, g, b, a;
    static Rgba of(const QColor &c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }
    Rgba mixed(const Rgba &o, float t) const {
        t = std::clamp(t, 0.0f, 1.0f);
        return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
    }
};

CP point(QPointF p, const Rgba &c, float alpha = 1) {
    const float a = c.a * alpha;
    const auto byte = [](float v) { return uchar(std::clamp(int(v * 255.0f + 0.5f), 0, 255)); };
    CP v;
    v.set(float(p.x()), float(p.y()), byte(c.r * a), byte(c.g * a), byte(c.b * a), byte(a));
    return v;
}

constexpr int kMaxPerCorner = 8;
constexpr int kMaxRing = 4 * (kMaxPerCorner + 1);

// The outward directions of a ring's points, per number of points a corner
// has: the same few sets serve every box.
const QPointF *ringDirections(int perCorner) {
    static const auto table = [] {
        std::array<std::array<QPointF, kMaxRing>, kMaxPerCorner + 1> t{};
        for (int n = 1; n <= kMaxPerCorner; ++n)
            for (int c = 0; c < 4; ++c)
                for (int i = 0; i <= n; ++i) {
                    const double a = std::numbers::pi * (1 + c * 0.5 + 0.5 * i / n);
                    t[n][c * (n + 1) + i] = QPointF(std::cos(a), std::sin(a));
                }
        return t;
    }();
    return table[perCorner].data();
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
    const int perCorner = std::clamp(int(std::ceil(radius / pixel / 3)), 1, kMaxPerCorner);
    const int ring = 4 * (perCorner + 1);
    const double border = std::max(look.borderWidth, pixel);
    const double ink = look.borderWidth / border;
    const double fringe = std::min(pixel, border);

    // The gradient runs along the diagonal: its lines of equal colour are
    // perpendicular to it, as a linear gradient from corner to corner is.
    const QPointF diagonal(box.width(), box.height());
    const double diagonalSq = diagonal.x() * diagonal.x() + diagonal.y() * diagonal.y();
    const Rgba topLeft = Rgba::of(look.topLeft), bottomRight = Rgba::of(look.bottomRight);
    const auto fillAt = [&](QPointF p) {
        const QPointF d = p - box.topLeft();
        return topLeft.mixed(bottomRight, float((d.x() * diagonal.x() + d.y() * diagonal.y()) / diagonalSq));
    };

    // Each outline point, with its outward direction.
    const QPointF *normals = ringDirections(perCorner);
    std::array<QPointF, kMaxRing> points;
    const QPointF centres[4] = {{box.left() + radius, box.top() + radius},
                                {box.right() - radius, box.top() + radius},
                                {box.right() - radius, box.bottom() - radius},
                                {box.left() + radius, box.bottom() - radius}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= perCorner; ++i) {
            const int k = c * (perCorner + 1) + i;
            points[k] = centres[c] + normals[k] * radius;
        }

    // Rings from outside in: the faded edge, the border's outer and inner
    // edges, then the fill's edge and the fill's centre.
    const Rgba borderColour = Rgba::of(look.border);
    const quint32 base = quint32(vertices.size());
    // A border no wider than the fringe has no solid part: its two middle
    // rings would coincide, and their strip would be triangles of no area.
    const bool solid = border - fringe > 1e-9;
    const int kPerPoint = solid ? 4 : 3;
    for (int i = 0; i < ring; ++i) {
        const QPointF p = points[i], n = normals[i];
        vertices.append(point(p + n * (fringe / 2), borderColour, 0));
        vertices.append(point(p - n * (fringe / 2), borderColour, float(ink)));
        if (solid)
            vertices.append(point(p - n * (border - fringe / 2), borderColour, float(ink)));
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
        for (quint32 k = 0; k + 1 < quint32(kPerPoint); ++k)
            indices.append({a + k, b + k, b + k + 1, a + k, b + k + 1, a + k + 1});
        indices.append({centre, a + kPerPoint - 1, b + kPerPoint - 1});
    }
}
