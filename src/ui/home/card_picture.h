// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

// Draws a layer's picture of a card (`layer.effect: CardPicture {}`), its
// middle without blending. A card redraws its own content only when it
// changes, so a scrolling gallery costs one picture per card; and because
// that middle is opaque, the scene graph's depth test keeps the background
// under it from being drawn at all. Only a rim of `rim` pixels and the
// rounded corners, where the card's edge is smoothed over the background,
// are blended.
class CardPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The layer's texture provider; the layer sets it by this name.
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY geometryChanged)
    Q_PROPERTY(qreal rim READ rim WRITE setRim NOTIFY geometryChanged)

public:
    explicit CardPicture(QQuickItem *parent = nullptr);

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal rim() const { return m_rim; }
    void setRim(qreal r);

signals:
    void sourceChanged();
    void geometryChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QPointer<QQuickItem> m_source;
    qreal m_radius = 0;
    qreal m_rim = 2;
    bool m_geometryDirty = true;
};
