// SPDX-License-Identifier: Apache-2.0

#include "soft_shadow.h"

#include "ui/drawing/painted_node.h"

#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Textures shared by all shadows of one window, by look.
struct TextureCache {
    // Keyed by colour, sigma and effective radius. The cache owns the textures, and materials
    // merely point at them, so none may be deleted while the window's scene graph is alive.
    QHash<QString, QSGTexture *> textures;
};

QHash<QQuickWindow *, TextureCache *> &caches() {
    static QHash<QQuickWindow *, TextureCache *> c;
    return c;
}

// Convolves one axis of a row-major plane: `step` is the distance between neighbours along that
// axis, 1 across a row or `w` down a column. Results go to a second buffer because later samples
// still need the unblurred values.
void blurAxis(std::vector<float> &a, int w, int h, const std::vector<float> &kernel, bool horizontal) {
    const int r = int(kernel.size() / 2);
    std::vector<float> out(a.size());
    const int along = horizontal ? w : h, across = horizontal ? h : w;
    const size_t step = horizontal ? 1 : size_t(w);
    for (int j = 0; j < across; ++j) {
        const size_t base = horizontal ? size_t(j) * size_t(w) : size_t(j);
        for (int i = 0; i < along; ++i) {
            float sum = 0;
            // The range of k is cut so that i + k stays within the line; samples beyond the border
            // count as zero. With r = 3 and i = 1, k starts at -1.
            for (int k = std::max(-r, -i); k <= std::min(r, along - 1 - i); ++k)
                sum += a[base + size_t(i + k) * step] * kernel[size_t(k + r)];
            out[base + size_t(i) * step] = sum;
        }
    }
    a.swap(out);
}

} // namespace

SoftShadow::SoftShadow(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

SoftShadow::SoftShadow(Middle middle, qreal blur, qreal radius, QQuickItem *parent)
    : QQuickItem(parent), m_blur(blur), m_radius(radius), m_middle(middle) {
    setFlag(ItemHasContents);
}

void SoftShadow::setColor(const QColor &c) { assign(m_color, c); }
void SoftShadow::setBlur(qreal b) { assign(m_blur, b); }
void SoftShadow::setRadius(qreal r) { assign(m_radius, r); }
void SoftShadow::setSpread(qreal s) { assign(m_spread, s); }

// A Gaussian is separable, so two one-dimensional passes give the same result as a square kernel
// at far less cost: with a reach of 16, 33 + 33 samples a pixel instead of 33 × 33. `sigma` must
// not be zero, since it is divided by; patch skips the call in that case.
void SoftShadow::blur(std::vector<float> &alpha, int w, int h, double sigma, int reach) {
    std::vector<float> kernel(size_t(2 * reach + 1));
    float total = 0;
    for (int k = -reach; k <= reach; ++k)
        total += kernel[size_t(k + reach)] = float(std::exp(-(k * k) / (2 * sigma * sigma)));
    // With weights that sum to 1, an evenly covered area keeps its value, even though the tails
    // beyond `reach` are cut off.
    for (float &k : kernel)
        k /= total;
    blurAxis(alpha, w, h, kernel, true);
    blurAxis(alpha, w, h, kernel, false);
}

// Draws the shape in white, blurs its coverage alone and colours the result last. For a blur of 8,
// sigma is about 5.12 and the pad 16; with radius 12 the side is 2 × 28 + 1 = 57, around a shape
// 25 pixels square. `pad` is written unconditionally and must not be null.
QImage SoftShadow::patch(QColor color, double sigma, int radius, int *pad) {
    const int p = std::max(1, int(std::ceil(sigma * 3)));
    *pad = p;
    const int side = 2 * (p + radius) + 1;
    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image's pixels are read.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(p, p, side - 2 * p, side - 2 * p), radius, radius);
    }
    std::vector<float> alpha(size_t(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            alpha[size_t(y * side + x)] = float(qAlpha(shape.pixel(x, y))) / 255.0f;
    if (sigma > 0)
        blur(alpha, side, side, sigma, p);
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double a = std::clamp(double(alpha[size_t(y * side + x)]), 0.0, 1.0) * color.alphaF();
            // The format is premultiplied, so each channel is scaled by the same alpha that is
            // stored: opaque red at half coverage becomes red 128, alpha 128.
            out.setPixel(x, y,
                         qRgba(int(color.red() * a + 0.5), int(color.green() * a + 0.5), int(color.blue() * a + 0.5),
                               int(255 * a + 0.5)));
        }
    return out;
}

// Writes 16 vertices row by row, the order the index buffer counts on. For an item 100 wide with
// pad 16, radius 12 and no spread, x runs -16, 12, 88, 116 and the texture is cut at 0, 28/57,
// 29/57 and 1.
void SoftShadow::placePatch(QSGGeometry::TexturedPoint2D *v, QSizeF size, int pad, int radius, double spread) {
    const double edge = pad + radius;
    const double side = 2 * edge + 1;
    const double grow = pad + spread;
    const double xs[4] = {-grow, -grow + edge, size.width() + grow - edge, size.width() + grow};
    const double ys[4] = {-grow, -grow + edge, size.height() + grow - edge, size.height() + grow};
    const double ts[4] = {0, edge / side, (edge + 1) / side, 1};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            (v++)->set(float(xs[col]), float(ys[row]), float(ts[col]), float(ts[row]));
}

QSGNode *SoftShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0) {
        delete node;
        return nullptr;
    }
    const double sigma = sigmaFor(m_blur);
    const bool filled = m_middle == Middle::Filled;
    // A filled patch's corners stay within the grown shape, or its middle would fold over.
    const int largest = filled ? std::max(0, int(std::min(width(), height()) / 2 + m_spread)) : INT_MAX;
    // The spread rounds the corners further as it grows the shape. A glow on a 20 × 20 item with
    // radius 30 and spread 4 is held to 20 / 2 + 4 = 14; a shadow has no such upper limit.
    const int radius = std::clamp(int(std::lround(m_radius + m_spread)), 0, largest);
    // Must stay the same formula as in patch, whose own pad is discarded below: the layout and the
    // picture have to agree on where the corners end.
    const int pad = std::max(1, int(std::ceil(sigma * 3)));
    if (paintsWithPainter(this)) {
        auto *painted = old && old->type() == QSGNode::RenderNodeType ? static_cast<PaintedNode *>(old) : nullptr;
        const double grow = pad + m_spread;
        const QRectF target = QRectF(QPointF(), size()).adjusted(-grow, -grow, grow, grow);
        if (!painted)
            painted = new PaintedNode(window(), target);
        // The picture depends on colour, sigma and radius but not on the item's size, so a resize
        // that leaves the radius alone reuses it.
        if (m_dirty || radius != m_patchRadius || m_painted.isNull()) {
            int p = 0;
            m_painted = patch(m_color, sigma, radius, &p);
            m_patchRadius = radius;
            m_dirty = false;
        }
        painted->setPaint([target, image = m_painted, edge = double(pad + radius), filled](QPainter &p, const QRectF &) {
            drawPatch(p, target, image, edge, filled);
        }, target);
        return painted;
    }
    if (!node) {
        node = new QSGGeometryNode;
        // Under a shadow the middle cell lies below the shape that casts it,
        // which is opaque: it is left out, sparing the rasteriser most of the area.
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 16, filled ? 54 : 48);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        quint16 *idx = geometry->indexDataAsUShort();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                if (row == 1 && col == 1 && !filled)
                    continue;
                // Corners of one cell in the 4 × 4 grid: row 1, column 2 gives a = 6, b = 7, c =
                // 10, d = 11, split along the diagonal from a to d. Eight cells take 48 indices,
                // and the filled middle makes it 54.
                const quint16 a = quint16(row * 4 + col), b = a + 1, c = a + 4, d = c + 1;
                for (quint16 i : {a, b, d, a, d, c})
                    *idx++ = i;
            }
        node->setGeometry(geometry);
        node->setFlag(QSGNode::OwnsGeometry);
        // The material only borrows the shared texture.
        node->setMaterial(new QSGTextureMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        // A new material has no texture yet, so the block below must run even when the look has
        // not changed.
        m_dirty = true;
    }
    auto *material = static_cast<QSGTextureMaterial *>(node->material());
    // A glow's corner can change with its size, and with it the patch.
    if (m_dirty || radius != m_patchRadius) {
        const QString key = QStringLiteral("%1/%2/%3").arg(m_color.rgba(), 0, 16).arg(sigma).arg(radius);
        m_patchRadius = radius;
        // A reference into the hash: a missing window gets a null entry, which is filled in place.
        // The texture lookup below works the same way.
        TextureCache *&cache = caches()[window()];
        if (!cache) {
            cache = new TextureCache;
            QQuickWindow *w = window();
            // The handler captures the window and not this item, since the cache is shared and may
            // outlive it. The direct connection runs it in the emitting thread before the signal
            // returns, while the textures can still be released.
            connect(
                w, &QQuickWindow::sceneGraphInvalidated, w,
                [w] {
                    // Taking the entry out lets a later scene graph of the same window start a new
                    // cache. That adds another connection, so a handler may find the entry already
                    // taken and get null.
                    TextureCache *c = caches().take(w);
                    if (c)
                        qDeleteAll(c->textures);
                    delete c;
                },
                Qt::DirectConnection);
        }
        QSGTexture *&texture = cache->textures[key];
        if (!texture) {
            int p = 0;
            texture = window()->createTextureFromImage(patch(m_color, sigma, radius, &p));
        }
        material->setTexture(texture);
        material->setFiltering(QSGTexture::Linear);
        node->markDirty(QSGNode::DirtyMaterial);
        m_dirty = false;
    }
    // The patch's corners keep their size; the middle stretches over the item.
    placePatch(node->geometry()->vertexDataAsTexturedPoint2D(), size(), pad, radius, m_spread);
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
