// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSGGeometry>
#include <QtQml/qqml.h>
#include <vector>

// A soft shadow or glow around a rounded rectangle the size of this item:
// the blurred shape is drawn once per look into a small nine-patch shared by
// every item with that look, so a thousand nodes cost a thousand quads, not a
// thousand blur passes. `blur` is a blur radius as design tools give it;
// `spread` grows the shape first. The shape itself must be drawn opaque on
// top: the shadow leaves out the middle it would cover.
class SoftShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY changed)

public:
    explicit SoftShadow(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal blur() const { return m_blur; }
    void setBlur(qreal b);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal spread() const { return m_spread; }
    void setSpread(qreal s);

    // The nine-patch: a rounded square of corner `radius` blurred with
    // `sigma`, with `pad` pixels of fall-off around it; its middle row and
    // column are the stretchable part.
    static QImage patch(QColor color, double sigma, int radius, int *pad);
    // Blurs a w × h plane of coverage in place: a Gaussian of `sigma`, cut
    // off `reach` pixels from its centre, across and then down.
    static void blur(std::vector<float> &alpha, int w, int h, double sigma, int reach);
    static double sigmaFor(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }
    // Lays the patch's 4 × 4 vertices over an item of `size`: its corners keep
    // their size (`pad` + `radius`), its middle row and column stretch, and it
    // reaches `pad` + `spread` beyond the item on every side.
    static void placePatch(QSGGeometry::TexturedPoint2D *vertices, QSizeF size, int pad, int radius, double spread);

signals:
    void changed();

protected:
    // Whether the patch's middle is drawn: a shadow leaves it to the opaque
    // shape above it, a glow fills it for a picture that is not opaque.
    enum class Middle { LeftOut, Filled };
    SoftShadow(Middle middle, qreal blur, qreal radius, QQuickItem *parent);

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
    qreal m_blur = 8;
    qreal m_radius = 12;
    qreal m_spread = 0;
    Middle m_middle = Middle::LeftOut;
    int m_patchRadius = -1;
    QImage m_painted; // the patch, for the software renderer
    bool m_dirty = true;
};

// A soft glow: the same blurred patch, `spread` larger than this item and
// filled right through its middle, so it can sit behind a picture that is not
// opaque (the logo). A circle is a square item whose `radius` is half its
// side. Keep `color` steady (a theme's target colour) rather than animating
// it, and fade the glow with `opacity`.
class SoftGlow : public SoftShadow {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit SoftGlow(QQuickItem *parent = nullptr) : SoftShadow(Middle::Filled, 12, 0, parent) {}
};
