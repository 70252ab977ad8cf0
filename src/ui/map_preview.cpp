/*
 * Draws map thumbnails and keeps the finished pictures in one process-wide cache. paint() builds a
 * key from the map and the look, takes the picture from the cache or has render() draw it, and
 * then copies it to the item. render() depends on nothing but its arguments: it lays down the
 * background and grid, then the links, then the marks on top. A new look or an edited map
 * therefore leads to a new key, and old pictures are left for the cache to evict.
 */
#include "map_preview.h"

#include "gallery.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

namespace {

// About 48 MB of thumbnails: a few screens of cards at any pixel ratio.
QCache<QByteArray, QImage> &cache() {
    // Costs are counted in bytes, as paint() passes each picture's size; past the limit the least
    // recently used pictures are deleted.
    static QCache<QByteArray, QImage> c(48 * 1024 * 1024);
    return c;
}

// Replaces the colour's alpha, from 0 to 1, rather than multiplying it; the caller's colour is a
// copy and stays as it was.
QColor withAlpha(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
}

// Runs clockwise from the left edge just below the top corner. Each arc is a quarter of a circle
// whose box is twice the radius wide, and a sweep of -90 is clockwise in Qt's angles. The radii
// are not limited here, so they have to fit the rectangle.
QPainterPath roundedTopAndBottom(QRectF r, qreal top, qreal bottom) {
    QPainterPath p;
    p.moveTo(r.left(), r.top() + top);
    p.arcTo(QRectF(r.left(), r.top(), 2 * top, 2 * top), 180, -90);
    p.lineTo(r.right() - top, r.top());
    p.arcTo(QRectF(r.right() - 2 * top, r.top(), 2 * top, 2 * top), 90, -90);
    p.lineTo(r.right(), r.bottom() - bottom);
    p.arcTo(QRectF(r.right() - 2 * bottom, r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    p.lineTo(r.left() + bottom, r.bottom());
    p.arcTo(QRectF(r.left(), r.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    p.closeSubpath();
    return p;
}

} // namespace

MapPreview::MapPreview(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void MapPreview::setMap(const QVariant &map) {
    // A variant that holds no MapRef yields a default one.
    const MapRef ref = map.value<MapRef>();
    // Same object: its change time decides at paint time whether to draw again.
    const bool same = ref == m_map;
    m_map = ref;
    if (!same)
        emit mapChanged();
    // Asked for even when the object is the same, since it may have been edited in place.
    update();
}

void MapPreview::setInset(qreal v) { assign(m_inset, v); }
void MapPreview::setPrimary(const QColor &c) { assign(m_primary, c); }
void MapPreview::setOnSurface(const QColor &c) { assign(m_onSurface, c); }
void MapPreview::setDark(bool d) { assign(m_dark, d); }
void MapPreview::setTopRadius(qreal r) { assign(m_topRadius, r); }
void MapPreview::setBottomRadius(qreal r) { assign(m_bottomRadius, r); }

void MapPreview::clearCache() { cache().clear(); }

void MapPreview::paint(QPainter *painter) {
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Device pixels, so the picture is sharp on scaled screens: 200 by 120 at a ratio of 1.5 is
    // drawn as 300 by 180.
    const QSize pixels = (size() * dpr).toSize();
    if (pixels.isEmpty())
        return;
    const Corvala *map = m_map.map.get();

    QByteArray key;
    QDataStream k(&key, QIODevice::WriteOnly);
    // The address alone could be reused by another map once this one is freed, so the id and
    // change time go in as well. Anything new that alters the picture must be added here, or a
    // stale one is shown.
    k << quintptr(map) << (map ? map->updatedAt.microsSinceEpoch() : 0) << (map ? map->id : QString()) << pixels
      << m_inset << m_primary.rgba() << m_onSurface.rgba() << m_dark << m_topRadius << m_bottomRadius;

    QImage *image = cache().object(key);
    if (!image) {
        image = new QImage(render(map, pixels, dpr, m_inset, m_primary, m_onSurface, m_dark, m_topRadius,
                                  m_bottomRadius));
        // The cache owns the picture from here on, and deletes it at once if it costs more than
        // the whole limit.
        cache().insert(key, image, int(std::min<qsizetype>(image->sizeInBytes(), INT_MAX)));
        ++m_renderCount;
        emit renderCountChanged();
        // Looked up again because the pointer is dangling if the insert was refused; in that case
        // nothing is drawn.
        image = cache().object(key);
        if (!image)
            return;
    }
    painter->drawImage(QRectF(QPointF(0, 0), size()), *image);
}

QImage MapPreview::render(const Corvala *map, QSize pixels, qreal dpr, qreal inset, QColor primary, QColor onSurface,
                          bool dark, qreal topRadius, qreal bottomRadius) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Lets the painter below work in logical units: 300 pixels at 1.5 make an area 200 wide.
    image.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels, and the corners outside the clip are not painted later.
    image.fill(Qt::transparent);
    const QSizeF area = QSizeF(pixels) / dpr;
    const QRectF rect(QPointF(0, 0), area);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(roundedTopAndBottom(rect, topRadius, bottomRadius));

    QLinearGradient background(rect.topLeft(), rect.bottomRight());
    background.setColorAt(0, dark ? QColor(0x0E1018) : QColor(0xF7F8FB));
    background.setColorAt(1, dark ? QColor(0x161826) : QColor(0xEDEFF5));
    p.fillRect(rect, background);

    // The grid, in the thinnest line.
    p.setPen(QPen(withAlpha(onSurface, dark ? 0.05 : 0.04), 0));
    for (qreal x = 0; x < area.width(); x += PreviewLayout::kGridStep)
        p.drawLine(QPointF(x, 0), QPointF(x, area.height()));
    for (qreal y = 0; y < area.height(); y += PreviewLayout::kGridStep)
        p.drawLine(QPointF(0, y), QPointF(area.width(), y));

    // Without a map or nodes the thumbnail is just background and grid.
    if (!map || map->nodes.isEmpty())
        return image;
    const PreviewLayout layout = PreviewLayout::compute(*map, area, inset);

    QPen link(withAlpha(primary, 0.85), 1.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(link);
    p.setBrush(Qt::NoBrush);
    // Links come before the marks, so that the marks cover the curves' ends.
    for (const PreviewLayout::Link &l : layout.links) {
        QPainterPath path(l.from);
        path.quadTo(l.control, l.to);
        p.drawPath(path);
    }

    p.setPen(QPen(withAlpha(primary, 0.9), 1.2));
    p.setBrush(withAlpha(primary, 0.18));
    for (const QRectF &mark : layout.marks)
        p.drawRoundedRect(mark, 5, 5);
    return image;
}
