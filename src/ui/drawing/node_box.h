// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "ui/drawing/box_geometry.h"

#include <QQuickItem>
#include <QtQml/qqml.h>

// A node's box the size of this item: the rounded rectangle of BoxLook, its
// gradient running corner to corner (which a Rectangle cannot do). Its
// opaque fill is drawn without blending, which hides what lies under it from
// a software rasteriser; the gallery's cards are drawn by it for that too.
class NodeBox : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor topLeftColor READ topLeftColor WRITE setTopLeftColor NOTIFY changed)
    Q_PROPERTY(QColor bottomRightColor READ bottomRightColor WRITE setBottomRightColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    // Screen pixels per unit of this item, for the antialiased edge.
    Q_PROPERTY(qreal zoom READ zoom WRITE setZoom NOTIFY changed)

public:
    explicit NodeBox(QQuickItem *parent = nullptr);

    QColor topLeftColor() const { return m_look.topLeft; }
    void setTopLeftColor(const QColor &c) { assign(m_look.topLeft, c); }
    QColor bottomRightColor() const { return m_look.bottomRight; }
    void setBottomRightColor(const QColor &c) { assign(m_look.bottomRight, c); }
    QColor borderColor() const { return m_look.border; }
    void setBorderColor(const QColor &c) { assign(m_look.border, c); }
    qreal borderWidth() const { return m_look.borderWidth; }
    void setBorderWidth(qreal w) { assign(m_look.borderWidth, w); }
    qreal radius() const { return m_look.radius; }
    void setRadius(qreal r) { assign(m_look.radius, r); }
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal z) {
        if (z > 0)
            assign(m_zoom, z);
    }

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template <typename T>
    void assign(T &field, const T &value) {
        if (field == value)
            return;
        field = value;
        emit changed();
        update();
    }

    BoxLook m_look;
    qreal m_zoom = 1;
};
