// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "home/preview_layout.h"
#include "models/map_ref.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqml.h>
#include <functional>
#include <optional>

// A map's thumbnail: the whole map scaled into the item less `inset`, drawn as
// fixed-size marks joined by the link curve over a fine grid. Rendered
// pictures are kept in a cache shared by all previews and keyed by the map
// object, its change time, the size and the colours, so scrolling back to a
// card or rebuilding the gallery does not draw the map again.
class MapPreview : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant map READ map WRITE setMap NOTIFY mapChanged)
    Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY appearanceChanged)
    Q_PROPERTY(QColor primary READ primary WRITE setPrimary NOTIFY appearanceChanged)
    Q_PROPERTY(QColor onSurface READ onSurface WRITE setOnSurface NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY appearanceChanged)
    // Corner radius of the top corners (the card's own) and of the bottom ones.
    Q_PROPERTY(qreal topRadius READ topRadius WRITE setTopRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY appearanceChanged)
    // How many times this item has drawn a map rather than taken it from the cache.
    Q_PROPERTY(int renderCount READ renderCount NOTIFY renderCountChanged)
    // The id of the map whose picture is shown; empty while none is.
    Q_PROPERTY(QString shownMapId READ shownMapId NOTIFY shownMapIdChanged)
    // The map last given to prepare() has its picture in the cache.
    Q_PROPERTY(bool prepared READ prepared NOTIFY preparedChanged)

public:
    explicit MapPreview(QQuickItem *parent = nullptr);

    QVariant map() const { return QVariant::fromValue(m_map); }
    void setMap(const QVariant &map);
    qreal inset() const { return m_inset; }
    void setInset(qreal v);
    QColor primary() const { return m_primary; }
    void setPrimary(const QColor &c);
    QColor onSurface() const { return m_onSurface; }
    void setOnSurface(const QColor &c);
    bool dark() const { return m_dark; }
    void setDark(bool d);
    qreal topRadius() const { return m_topRadius; }
    void setTopRadius(qreal r);
    qreal bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(qreal r);
    int renderCount() const { return m_renderCount; }
    QString shownMapId() const { return m_shownMapId; }
    bool prepared() const { return m_prepared; }
    // Draws `map`'s picture into the cache as this item would show it, but
    // shows nothing: an item given that map next shows it at once.
    Q_INVOKABLE void prepare(const QVariant &map);

    // Draws a map as the thumbnail shows it; public for tests and the picker.
    static QImage render(const Corvala *map, QSize pixels, qreal devicePixelRatio, qreal inset, QColor primary,
                         QColor onSurface, bool dark, qreal topRadius, qreal bottomRadius);
    // The same from a layout computed beforehand; safe on any thread.
    static QImage renderLayout(const std::optional<PreviewLayout> &layout, QSize pixels, qreal devicePixelRatio,
                               QColor primary, QColor onSurface, bool dark, qreal topRadius, qreal bottomRadius);
    static void paintMap(QPainter &p, const PreviewLayout &layout, QColor primary, bool dark = true);
    // Empties the shared cache (tests).
    static void clearCache();

signals:
    void mapChanged();
    void appearanceChanged();
    void renderCountChanged();
    void shownMapIdChanged();
    void preparedChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    template <typename T>
    void assign(T &field, const T &value) {
        if (field == value)
            return;
        field = value;
        emit appearanceChanged();
        polish();
    }

    // The picture is found or drawn while polishing, on the GUI thread, so
    // that the scene graph only uploads it.
    void show(const QByteArray &key, const QString &mapId, const QImage &image);
    // The cache's key for `map` drawn into `pixels` as this item is now.
    QByteArray keyFor(const Corvala *map, QSize pixels) const;
    QSize pixelSize() const;
    // Draws on a worker and puts the picture in the cache; then `done`.
    void draw(const Corvala *map, QSize pixels, const QByteArray &key, std::function<void(const QImage &)> done);
    void setPrepared(bool prepared);

    QByteArray m_key;
    // Which map the picture shown is of.
    QString m_shownMapId;
    // The picture being drawn on a worker, if any.
    QByteArray m_pendingKey;
    // The picture prepare() is drawing, if any.
    QByteArray m_preparingKey;
    bool m_prepared = false;
    QImage m_image;
    bool m_textureDirty = false;

    MapRef m_map;
    qreal m_inset = 18;
    QColor m_primary = QColor(0x22D3C5);
    QColor m_onSurface = Qt::white;
    bool m_dark = true;
    qreal m_topRadius = 0;
    qreal m_bottomRadius = 0;
    int m_renderCount = 0;
};
