// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqml.h>

// A soft glow: a rounded rectangle the size of this item, `spread` larger,
// blurred by `blur` and filled right through its middle, so it can sit behind
// a picture that is not opaque (the logo). A circle is a square item whose
// `radius` is half its side. The blurred patch is drawn once per look; keep
// `color` steady (a theme's target colour) rather than animating it, and fade
// the glow with `opacity`.
class SoftGlow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY changed)

public:
    explicit SoftGlow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal blur() const { return m_blur; }
    void setBlur(qreal b);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal spread() const { return m_spread; }
    void setSpread(qreal s);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    template <typename T>
    void assign(T &field, const T &value) {
        if (field == value)
            return;
        field = value;
        m_dirty = true;
        emit changed();
        update();
    }

    QColor m_color = Qt::black;
    qreal m_blur = 12;
    qreal m_radius = 0;
    qreal m_spread = 0;
    bool m_dirty = true;
};
