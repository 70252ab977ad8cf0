// SPDX-License-Identifier: Apache-2.0

#include "aurora_item.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>

namespace {

// Paints two radial glows over an opaque base colour into a small image and shows it stretched, as
// one textured node. Changed colours or a changed size set m_dirty and ask for an update;
// updatePaintNode() then renders again, and otherwise only places the node. At this scale a 1600
// by 800 item becomes 400 by 200 pixels.
constexpr qreal kScale = 0.25;

struct Glow {
    // Centre in a frame where (-1, -1) is the top-left corner and (1, 1) the
    // bottom-right; radius in multiples of the shorter side.
    qreal frameX, frameY, radiusFactor, alphaDark, alphaLight;
};

constexpr Glow kPrimaryGlow{-0.85, -0.9, 1.2, 0.16, 0.10};
constexpr Glow kTertiaryGlow{1.0, 1.1, 1.3, 0.10, 0.06};

void paintGlow(QPainter &p, QSizeF size, const Glow &g, QColor tint, bool dark) {
    // Maps -1..1 onto 0..size: frameX -0.85 in a width of 1000 gives 75, and frameY 1.1 lies just
    // below the bottom edge.
    const QPointF centre((g.frameX + 1) / 2 * size.width(), (g.frameY + 1) / 2 * size.height());
    const qreal radius = g.radiusFactor * std::min(size.width(), size.height());
    if (radius <= 0)
        return;
    QRadialGradient gradient(centre, radius);
    QColor inner = tint;
    inner.setAlphaF(dark ? g.alphaDark : g.alphaLight);
    QColor outer = tint;
    // The same tint at zero alpha, so the glow fades out without drifting towards another colour.
    outer.setAlphaF(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    p.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

} // namespace

AuroraItem::AuroraItem(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

QImage AuroraItem::render(QSizeF size, qreal scale, QColor base, QColor primary, QColor tertiary, bool dark) {
    const QSize pixels(std::max(1, int(std::ceil(size.width() * scale))),
                       std::max(1, int(std::ceil(size.height() * scale))));
    QImage image(pixels, QImage::Format_RGB32);
    base.setAlpha(255);
    image.fill(base);
    QPainter p(&image);
    // Painting is in logical units. The ratio comes from the rounded-up pixels, not from `scale`:
    // a width of 101 at 0.25 gives 26 pixels, so 26/101 fills the last column too. Neither side of
    // `size` may be zero here.
    p.scale(qreal(pixels.width()) / size.width(), qreal(pixels.height()) / size.height());
    paintGlow(p, size, kPrimaryGlow, primary, dark);
    paintGlow(p, size, kTertiaryGlow, tertiary, dark);
    return image;
}

void AuroraItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

QSGNode *AuroraItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    if (width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it is given another or is itself deleted.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture, even if m_dirty was cleared for an earlier one.
        m_dirty = true;
    }
    if (m_dirty) {
        node->setTexture(
            window()->createTextureFromImage(render(size(), kScale, m_base, m_primary, m_tertiary, m_dark)));
        m_dirty = false;
    }
    node->setRect(boundingRect());
    return node;
}
