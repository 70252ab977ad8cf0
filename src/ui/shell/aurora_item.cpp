// SPDX-License-Identifier: Apache-2.0

#include "aurora_item.h"

#include "editor/box_geometry.h"
#include "editor/vertex_colour_node.h"

#include <cmath>

namespace {

// Mesh cells in logical pixels.
constexpr qreal kCell = 24;

struct Glow {
    // Centre in a frame where (-1, -1) is the top-left corner and (1, 1) the
    // bottom-right; radius in multiples of the shorter side.
    qreal frameX, frameY, radiusFactor, alphaDark, alphaLight;
};

// In a 1280 by 800 item the centre is at (96, 40) and the radius is 1.2 * 800 = 960.
constexpr Glow kPrimaryGlow{-0.85, -0.9, 1.2, 0.16, 0.10};
// The centre may lie outside the item: at 1280 by 800 it is (1280, 840), 40 below the bottom edge.
constexpr Glow kTertiaryGlow{1.0, 1.1, 1.3, 0.10, 0.06};

} // namespace

AuroraItem::AuroraItem(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

QColor AuroraItem::colourAt(QPointF p, QSizeF size, QColor base, QColor primary, QColor tertiary, bool dark) {
    double c[3] = {base.redF(), base.greenF(), base.blueF()};
    for (const auto &[glow, tint] : {std::pair{kPrimaryGlow, primary}, std::pair{kTertiaryGlow, tertiary}}) {
        const QPointF centre((glow.frameX + 1) / 2 * size.width(), (glow.frameY + 1) / 2 * size.height());
        const double radius = glow.radiusFactor * std::min(size.width(), size.height());
        if (radius <= 0)
            continue;
        const double r = std::hypot(p.x() - centre.x(), p.y() - centre.y()) / radius;
        const double a = (dark ? glow.alphaDark : glow.alphaLight) * std::max(0.0, 1 - r);
        const double t[3] = {tint.redF(), tint.greenF(), tint.blueF()};
        for (int i = 0; i < 3; ++i)
            c[i] = c[i] * (1 - a) + t[i] * a;
    }
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
}

void AuroraItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the picture.
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

// The glows as a mesh coloured at its corners: a gradient this smooth loses
// nothing between points a cell apart, and unlike a stretched picture it
// costs a software rasteriser no texture reads, and it is opaque, so what
// lies under it is never shaded.
QSGNode *AuroraItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = newVertexColourNode();
        node->setMaterial(newOpaqueVertexColourMaterial());
        m_dirty = true;
    }
    if (m_dirty) {
        const QSizeF s = size();
        const int columns = std::max(1, int(std::ceil(s.width() / kCell)));
        const int rows = std::max(1, int(std::ceil(s.height() / kCell)));
        QSGGeometry *g = node->geometry();
        g->allocate((columns + 1) * (rows + 1), columns * rows * 6);
        auto *v = g->vertexDataAsColoredPoint2D();
        for (int row = 0; row <= rows; ++row)
            for (int column = 0; column <= columns; ++column) {
                const QPointF p(s.width() * column / columns, s.height() * row / rows);
                const QColor c = colourAt(p, s, m_base, m_primary, m_tertiary, m_dark);
                v++->set(float(p.x()), float(p.y()), uchar(c.red()), uchar(c.green()), uchar(c.blue()), 255);
            }
        quint32 *i = g->indexDataAsUInt();
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const quint32 a = quint32(row * (columns + 1) + column), b = a + 1;
                const quint32 c = a + quint32(columns + 1), d = c + 1;
                for (quint32 k : {a, b, c, b, d, c})
                    *i++ = k;
            }
        node->markDirty(QSGNode::DirtyGeometry);
        m_dirty = false;
    }
    return node;
}
