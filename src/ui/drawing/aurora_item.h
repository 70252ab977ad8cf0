// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqml.h>

// The gallery's and the editor's background: the base colour with a soft glow
// of the primary colour from the top left and one of the tertiary colour from
// the bottom right. Drawn once, small, into an opaque picture that the scene
// graph stretches: two translucent full-window gradients cost a software
// rasteriser several milliseconds every frame, and a smooth glow loses nothing
// when it is drawn at a quarter of the size.
class AuroraItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY appearanceChanged)
    Q_PROPERTY(QColor primary READ primary WRITE setPrimary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor tertiary READ tertiary WRITE setTertiary NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY appearanceChanged)

public:
    explicit AuroraItem(QQuickItem *parent = nullptr);

    QColor base() const { return m_base; }
    void setBase(const QColor &c) { assign(m_base, c); }
    QColor primary() const { return m_primary; }
    void setPrimary(const QColor &c) { assign(m_primary, c); }
    QColor tertiary() const { return m_tertiary; }
    void setTertiary(const QColor &c) { assign(m_tertiary, c); }
    bool dark() const { return m_dark; }
    void setDark(bool d) { assign(m_dark, d); }

    // The picture for an item of `size` logical pixels, drawn at `scale` of it.
    static QImage render(QSizeF size, qreal scale, QColor base, QColor primary, QColor tertiary, bool dark);

signals:
    void appearanceChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    template <typename T>
    void assign(T &field, const T &value) {
        if (field == value)
            return;
        field = value;
        m_dirty = true;
        emit appearanceChanged();
        update();
    }

    QColor m_base = Qt::black;
    QColor m_primary = Qt::white;
    QColor m_tertiary = Qt::white;
    bool m_dark = true;
    bool m_dirty = true;
};
