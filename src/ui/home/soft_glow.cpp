// SPDX-License-Identifier: Apache-2.0

#include "soft_glow.h"

#include "soft_shadow.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <cmath>
#include <memory>

namespace {

// The glow's quads and its own texture; the render thread deletes it with the node.
class GlowNode : public QSGGeometryNode {
public:
    // Sixteen vertices form a 4 by 4 grid, and its nine cells take two triangles each: 9 * 6 = 54
    // indices. Geometry and material are members, so the node is not told to own them.
    GlowNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 16, 54) {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        quint16 *idx = m_geometry.indexDataAsUShort();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                // The corners of one cell, with four vertices to a row: row 1, column 2 gives a =
                // 6, b = 7, c = 10, d = 11, hence the triangles 6-7-11 and 6-11-10.
                const quint16 a = quint16(row * 4 + col), b = a + 1, c = a + 4, d = c + 1;
                for (quint16 i : {a, b, d, a, d, c})
                    *idx++ = i;
            }
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }

    // Takes ownership of the texture and deletes the one before it; the material only borrows the
    // pointer, so both must change together.
    void setTexture(QSGTexture *texture) {
        m_texture.reset(texture);
        m_material.setTexture(texture);
        m_material.setFiltering(QSGTexture::Linear);
        markDirty(DirtyMaterial);
    }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    std::unique_ptr<QSGTexture> m_texture;
};

} // namespace

SoftGlow::SoftGlow(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void SoftGlow::setColor(const QColor &c) { assign(m_color, c); }
void SoftGlow::setBlur(qreal b) { assign(m_blur, b); }
void SoftGlow::setRadius(qreal r) { assign(m_radius, r); }
void SoftGlow::setSpread(qreal s) { assign(m_spread, s); }

QSGNode *SoftGlow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<GlowNode *>(old);
    // Nothing to show, so the node and its texture go. When the glow is visible again, `old` is
    // null and a new patch is drawn.
    if (width() <= 0 || height() <= 0 || m_color.alpha() == 0) {
        delete node;
        return nullptr;
    }
    // The same blurred patch as a shadow's, here drawn with its middle too.
    const double sigma = SoftShadow::sigmaFor(m_blur);
    const double grown = std::min(width(), height()) / 2 + m_spread;
    // The corner radius grows with the spread but stops at half the grown shorter side: 100 by 40
    // with spread 4 allows 24, so a radius of 30 becomes 24. The inner max keeps the clamp's
    // bounds in order when a negative spread exceeds the half side.
    const int radius = std::clamp(int(std::lround(m_radius + m_spread)), 0, std::max(0, int(grown)));
    int pad = 0;
    if (!node) {
        node = new GlowNode;
        m_dirty = true;
    }
    if (m_dirty) {
        node->setTexture(window()->createTextureFromImage(SoftShadow::patch(m_color, sigma, radius, &pad)));
        m_dirty = false;
    }
    // Worked out on each call, because patch() runs only when the look is dirty while the quads
    // are placed every time. A sigma of 4 gives 12.
    pad = std::max(1, int(std::ceil(sigma * 3)));
    SoftShadow::placePatch(node->geometry()->vertexDataAsTexturedPoint2D(), size(), pad, radius, m_spread);
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
