// SPDX-License-Identifier: Apache-2.0

#include "card_picture.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGOpaqueTextureMaterial>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>
#include <QtQuick/qsgtexture_platform.h>
#include <QVarLengthArray>
#include <cmath>

namespace {

// A software rasteriser (Mesa's llvmpipe) finishes all the drawing it has
// queued each time a frame samples a texture that a layer draws into: with a
// dozen cards on screen, a dozen times a frame. A copy of the picture, made
// once each time the card is drawn again, is sampled as any other texture.
// A GPU has no such cost, and keeps sampling the layer.
bool copiesPictures() {
    static const bool copies = [] {
        QOpenGLContext *context = QOpenGLContext::currentContext();
        if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL || !context)
            return false;
        const auto *renderer = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
        const QByteArray name = renderer ? QByteArray(renderer).toLower() : QByteArray();
        return name.contains("llvmpipe") || name.contains("softpipe") || name.contains("swrast");
    }();
    return copies;
}

// Two rectangle lists of the same picture: one drawn opaque, one blended.
class PictureNode : public QSGNode {
public:
    PictureNode(QSGTextureProvider *provider, QQuickWindow *window) : m_provider(provider), m_window(window) {
        setFlag(UsePreprocess);
        for (Part *part : {&m_opaque, &m_blended}) {
            part->node.setGeometry(&part->geometry);
            part->geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        }
        m_opaque.node.setMaterial(&m_opaqueMaterial);
        m_blended.node.setMaterial(&m_blendedMaterial);
        for (QSGOpaqueTextureMaterial *m : {&m_opaqueMaterial, static_cast<QSGOpaqueTextureMaterial *>(&m_blendedMaterial)})
            m->setFiltering(QSGTexture::Nearest);
        appendChildNode(&m_opaque.node);
        appendChildNode(&m_blended.node);
        // The children belong to this node; the scene graph must not delete them.
        m_opaque.node.setFlag(OwnedByParent, false);
        m_blended.node.setFlag(OwnedByParent, false);
    }
    ~PictureNode() override {
        removeAllChildNodes();
        dropCopy();
    }

    QSGTextureProvider *provider() const { return m_provider; }

    // The layer draws its picture when asked for it, just before this frame.
    void preprocess() override {
        QSGTexture *texture = m_provider ? m_provider->texture() : nullptr;
        bool drawn = false;
        if (auto *dynamic = qobject_cast<QSGDynamicTexture *>(texture))
            drawn = dynamic->updateTexture();
        texture = m_provider ? m_provider->texture() : nullptr;
        if (texture && copiesPictures()) {
            // A picture drawn in this frame is not there until the frame has
            // run: it is shown from the layer now and copied in the next frame.
            if (drawn)
                m_copyWanted = true;
            else if (m_copyWanted || m_copySize != texture->textureSize())
                m_copyWanted = !copy(texture);
        }
        // The copy holds the picture as the layer does, the same way up.
        const QRectF subRect = texture ? texture->normalizedTextureSubRect() : QRectF();
        if (texture && m_copy && !m_copyWanted)
            texture = m_copy;
        if (texture == m_opaqueMaterial.texture() && subRect == m_subRect)
            return;
        m_opaqueMaterial.setTexture(texture);
        // A layer's texture has an alpha channel, for which the material
        // would blend; inside the rim every pixel of the card is opaque.
        m_opaqueMaterial.setFlag(QSGMaterial::Blending, false);
        m_blendedMaterial.setTexture(texture);
        m_opaque.node.markDirty(DirtyMaterial);
        m_blended.node.markDirty(DirtyMaterial);
        m_subRect = subRect;
        layOut();
    }

    void setRects(QSizeF size, const QVector<QRectF> &opaque, const QVector<QRectF> &blended) {
        m_size = size;
        m_opaqueRects = opaque;
        m_blendedRects = blended;
        layOut();
    }

private:
    // Copies the layer's picture, as an earlier frame drew it, into a texture
    // of this node's own.
    bool copy(QSGTexture *layer) {
        auto *native = layer->nativeInterface<QNativeInterface::QSGOpenGLTexture>();
        QOpenGLContext *context = QOpenGLContext::currentContext();
        const QSize size = layer->textureSize();
        if (!native || !context || !m_window || size.isEmpty()) {
            dropCopy();
            return false;
        }
        QOpenGLFunctions *gl = context->functions();
        m_window->beginExternalCommands();
        if (!m_copy || m_copySize != size) {
            dropCopy();
            gl->glGenTextures(1, &m_copyId);
            gl->glBindTexture(GL_TEXTURE_2D, m_copyId);
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             nullptr);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl->glBindTexture(GL_TEXTURE_2D, 0);
            m_copy = QNativeInterface::QSGOpenGLTexture::fromNative(m_copyId, m_window, size,
                                                                    QQuickWindow::TextureHasAlphaChannel);
            m_copySize = size;
        }
        // Read from the layer's texture through a framebuffer of the copy's
        // own: no texture state of the layer's is touched.
        if (!m_readFramebuffer)
            gl->glGenFramebuffers(1, &m_readFramebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, m_readFramebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, native->nativeTexture(), 0);
        const bool complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) {
            gl->glBindTexture(GL_TEXTURE_2D, m_copyId);
            gl->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.width(), size.height());
            gl->glBindTexture(GL_TEXTURE_2D, 0);
        }
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
        if (!complete) {
            m_window->endExternalCommands();
            dropCopy();
            return false;
        }
        m_window->endExternalCommands();
        return true;
    }

    void dropCopy() {
        if (m_opaqueMaterial.texture() == m_copy) {
            m_opaqueMaterial.setTexture(nullptr);
            m_blendedMaterial.setTexture(nullptr);
        }
        delete m_copy;
        m_copy = nullptr;
        if (QOpenGLContext *context = QOpenGLContext::currentContext()) {
            if (m_copyId)
                context->functions()->glDeleteTextures(1, &m_copyId);
            if (m_readFramebuffer)
                context->functions()->glDeleteFramebuffers(1, &m_readFramebuffer);
        }
        m_copyId = 0;
        m_readFramebuffer = 0;
        m_copySize = QSize();
    }

    struct Part {
        QSGGeometryNode node;
        QSGGeometry geometry{QSGGeometry::defaultAttributes_TexturedPoint2D(), 0};
    };

    // Without a picture yet nothing is drawn, not even an empty frame.
    void layOut() {
        const bool drawn = m_opaqueMaterial.texture() != nullptr;
        fill(m_opaque, drawn ? m_opaqueRects : QVector<QRectF>());
        fill(m_blended, drawn ? m_blendedRects : QVector<QRectF>());
    }

    void fill(Part &part, const QVector<QRectF> &rects) {
        part.geometry.allocate(int(rects.size() * 6));
        QSGGeometry::TexturedPoint2D *v = part.geometry.vertexDataAsTexturedPoint2D();
        const auto tx = [&](qreal x) { return float(m_subRect.left() + m_subRect.width() * x / m_size.width()); };
        const auto ty = [&](qreal y) { return float(m_subRect.top() + m_subRect.height() * y / m_size.height()); };
        for (const QRectF &r : rects) {
            const float l = float(r.left()), t = float(r.top()), rt = float(r.right()), b = float(r.bottom());
            v[0].set(l, t, tx(r.left()), ty(r.top()));
            v[1].set(rt, t, tx(r.right()), ty(r.top()));
            v[2].set(l, b, tx(r.left()), ty(r.bottom()));
            v[3] = v[1];
            v[4].set(rt, b, tx(r.right()), ty(r.bottom()));
            v[5] = v[2];
            v += 6;
        }
        part.node.markDirty(DirtyGeometry);
    }

    QPointer<QSGTextureProvider> m_provider;
    QPointer<QQuickWindow> m_window;
    QSGTexture *m_copy = nullptr;
    GLuint m_copyId = 0;
    GLuint m_readFramebuffer = 0;
    QSize m_copySize;
    bool m_copyWanted = false;
    Part m_opaque, m_blended;
    QSGOpaqueTextureMaterial m_opaqueMaterial;
    QSGTextureMaterial m_blendedMaterial;
    QRectF m_subRect;
    QSizeF m_size{1, 1};
    QVector<QRectF> m_opaqueRects, m_blendedRects;
};

} // namespace

CardPicture::CardPicture(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void CardPicture::setSource(QQuickItem *source) {
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    update();
}

void CardPicture::setRadius(qreal r) {
    if (qFuzzyCompare(m_radius, r))
        return;
    m_radius = r;
    m_geometryDirty = true;
    emit geometryChanged();
    update();
}

void CardPicture::setRim(qreal r) {
    if (qFuzzyCompare(m_rim, r))
        return;
    m_rim = r;
    m_geometryDirty = true;
    emit geometryChanged();
    update();
}

void CardPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        m_geometryDirty = true;
        update();
    }
}

QSGNode *CardPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<PictureNode *>(old);
    QSGTextureProvider *provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    if (!provider || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (node && node->provider() != provider) {
        delete node;
        node = nullptr;
    }
    if (!node) {
        node = new PictureNode(provider, window());
        // A new picture of the card is drawn in the node's preprocess; the
        // provider says when there is one.
        connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::UniqueConnection);
        m_geometryDirty = true;
    }
    if (m_geometryDirty) {
        m_geometryDirty = false;
        const qreal w = width(), h = height();
        // The corners' squares reach past the rim so that a whole corner arc is blended.
        const qreal e = std::clamp(m_rim, 0.0, std::min(w, h) / 2);
        const qreal c = std::clamp(std::max(std::ceil(m_radius), e), 0.0, std::min(w, h) / 2);
        const QVector<QRectF> opaque = {
            QRectF(QPointF(c, e), QPointF(w - c, c)),         // below the top rim, between the corners
            QRectF(QPointF(e, c), QPointF(w - e, h - c)),     // the middle band, inside the side rims
            QRectF(QPointF(c, h - c), QPointF(w - c, h - e)), // above the bottom rim
        };
        const QVector<QRectF> blended = {
            QRectF(0, 0, c, c), QRectF(w - c, 0, c, c), QRectF(0, h - c, c, c), QRectF(w - c, h - c, c, c),
            QRectF(QPointF(c, 0), QPointF(w - c, e)),     // top rim
            QRectF(QPointF(c, h - e), QPointF(w - c, h)), // bottom rim
            QRectF(QPointF(0, c), QPointF(e, h - c)),     // left rim
            QRectF(QPointF(w - e, c), QPointF(w, h - c)), // right rim
        };
        node->setRects(size(), opaque, blended);
    }
    return node;
}
