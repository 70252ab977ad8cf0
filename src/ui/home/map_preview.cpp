// SPDX-License-Identifier: Apache-2.0

#include "map_preview.h"

#include "home/preview_layout.h"
#include "node_style.h"

#include <QCache>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// About 8 MB of thumbnails besides those shown: the cards of a few screens
// scrolled past at a pixel ratio of 1, of one at 2.
QCache<QByteArray, QImage> &cache() {
    static QCache<QByteArray, QImage> c(8 * 1024 * 1024);
    return c;
}

// A thumbnail's arrowhead and label mark: small, as its node marks are.
constexpr double kArrowLength = 5, kArrowWidth = 4.5;
constexpr double kLabelWidth = 7, kLabelHeight = 4;

QColor withAlpha(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
}

// Traces the outline clockwise from the left edge, with one radius for the upper corners and
// another for the lower.
QPainterPath roundedTopAndBottom(QRectF r, qreal top, qreal bottom) {
    QPainterPath p;
    p.moveTo(r.left(), r.top() + top);
    // Qt counts angles anticlockwise from three o'clock, so 180 is the left side and a sweep of
    // -90 runs clockwise to the top.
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

MapPreview::MapPreview(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void MapPreview::setMap(const QVariant &map) {
    const MapRef ref = map.value<MapRef>();
    // Same object: its change time decides while polishing whether to draw again.
    const bool same = ref == m_map;
    const bool other = ref.map != m_map.map;
    m_map = ref;
    if (other && !m_image.isNull() && ref.id() != m_shownMapId) {
        // A reused card must not show the previous map while the new one is
        // drawn. A saved edit comes as a new object of the same map: its
        // old picture stays until the new one is there.
        show(QByteArray(), QString(), QImage());
    }
    if (!same)
        emit mapChanged();
    polish();
}

// All six of these values are part of the key in updatePolish. A new one that affects the drawing
// must be added there too, or stale pictures would be reused.
void MapPreview::setInset(qreal v) { assign(m_inset, v); }
void MapPreview::setPrimary(const QColor &c) { assign(m_primary, c); }
void MapPreview::setOnSurface(const QColor &c) { assign(m_onSurface, c); }
void MapPreview::setDark(bool d) { assign(m_dark, d); }
void MapPreview::setTopRadius(qreal r) { assign(m_topRadius, r); }
void MapPreview::setBottomRadius(qreal r) { assign(m_bottomRadius, r); }

// Cards on screen keep their picture, as each holds its own QImage.
void MapPreview::clearCache() { cache().clear(); }

void MapPreview::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move, as in scrolling, needs no new picture.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void MapPreview::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // Both can change the pixel ratio, and with it the number of pixels to draw.
    if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange)
        polish();
}

QSize MapPreview::pixelSize() const {
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return (size() * dpr).toSize();
}

QByteArray MapPreview::keyFor(const Corvala *map, QSize pixels) const {
    QByteArray key;
    QDataStream k(&key, QIODevice::WriteOnly);
    k << quintptr(map) << (map ? map->updatedAt.microsSinceEpoch() : 0) << (map ? map->id : QString()) << pixels
      << m_inset << m_primary.rgba() << m_onSurface.rgba() << m_dark << m_topRadius << m_bottomRadius;
    return key;
}

void MapPreview::draw(const Corvala *map, QSize pixels, const QByteArray &key,
                      std::function<void(const QImage &)> done) {
    ++m_renderCount;
    emit renderCountChanged();
    // Drawn on a worker thread from a layout taken here, where the map may be
    // read: a frame that brings new cards into view need not wait for their
    // pictures.
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    std::optional<PreviewLayout> layout;
    if (map && !map->nodes.isEmpty())
        layout = PreviewLayout::compute(*map, QSizeF(pixels) / dpr, m_inset);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [watcher, key, done = std::move(done)] {
        const QImage image = watcher->result();
        watcher->deleteLater();
        cache().insert(key, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), INT_MAX)));
        done(image);
    });
    watcher->setFuture(QtConcurrent::run(&MapPreview::renderLayout, layout, pixels, dpr, m_primary, m_onSurface, m_dark,
                                         m_topRadius, m_bottomRadius));
}

void MapPreview::setPrepared(bool prepared) {
    if (m_prepared == prepared)
        return;
    m_prepared = prepared;
    emit preparedChanged();
}

void MapPreview::prepare(const QVariant &value) {
    const MapRef ref = value.value<MapRef>();
    const QSize pixels = pixelSize();
    if (pixels.isEmpty()) {
        m_preparingKey.clear();
        setPrepared(false);
        return;
    }
    const QByteArray key = keyFor(ref.map.get(), pixels);
    if (key == m_preparingKey)
        return;
    if (key == m_key || key == m_pendingKey || cache().object(key)) {
        m_preparingKey.clear();
        setPrepared(true);
        return;
    }
    m_preparingKey = key;
    setPrepared(false);
    draw(ref.map.get(), pixels, key, [this, key, who = ref.id()](const QImage &image) {
        if (key == m_preparingKey) {
            m_preparingKey.clear();
            setPrepared(true);
        }
        // Given that map meanwhile: it was waiting for this picture.
        if (key == m_pendingKey) {
            m_pendingKey.clear();
            show(key, who, image);
        }
    });
}

void MapPreview::updatePolish() {
    const QSize pixels = pixelSize();
    if (pixels.isEmpty())
        return;
    const Corvala *map = m_map.map.get();
    const QByteArray key = keyFor(map, pixels);
    if (key == m_key)
        return;
    const QString who = map ? map->id : QString();

    if (const QImage *cached = cache().object(key)) {
        m_pendingKey.clear();
        show(key, who, *cached);
        return;
    }
    if (key == m_pendingKey)
        return;
    // The card shows its plain surface until the picture arrives; one that
    // prepare() is drawing already is shown when done.
    m_pendingKey = key;
    if (key == m_preparingKey)
        return;
    draw(map, pixels, key, [this, key, who](const QImage &image) {
        if (key == m_pendingKey) {
            m_pendingKey.clear();
            show(key, who, image);
        }
    });
}

void MapPreview::show(const QByteArray &key, const QString &mapId, const QImage &image) {
    m_image = image;
    m_key = key;
    if (m_shownMapId != mapId) {
        m_shownMapId = mapId;
        emit shownMapIdChanged();
    }
    m_textureDirty = true;
    update();
}

QSGNode *MapPreview::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it is given another or is itself deleted, so replacing
        // one does not leak.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        m_textureDirty = true;
    }
    if (m_textureDirty) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_textureDirty = false;
    }
    // While a picture for a new size is being drawn, the old one is stretched to fit.
    node->setRect(boundingRect());
    return node;
}

// Draws the same picture directly in the calling thread, without using the cache.
QImage MapPreview::render(const Corvala *map, QSize pixels, qreal dpr, qreal inset, QColor primary, QColor onSurface,
                          bool dark, qreal topRadius, qreal bottomRadius) {
    std::optional<PreviewLayout> layout;
    if (map && !map->nodes.isEmpty())
        layout = PreviewLayout::compute(*map, QSizeF(pixels) / dpr, inset);
    return renderLayout(layout, pixels, dpr, primary, onSurface, dark, topRadius, bottomRadius);
}

QImage MapPreview::renderLayout(const std::optional<PreviewLayout> &layout, QSize pixels, qreal dpr, QColor primary,
                                QColor onSurface, bool dark, qreal topRadius, qreal bottomRadius) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    const QSizeF area = QSizeF(pixels) / dpr;
    const QRectF rect(QPointF(0, 0), area);

    QPainter p(&image);

    QLinearGradient background(rect.topLeft(), rect.bottomRight());
    background.setColorAt(0, dark ? QColor(0x0E1018) : QColor(0xF7F8FB));
    background.setColorAt(1, dark ? QColor(0x161826) : QColor(0xEDEFF5));
    p.fillRect(rect, background);

    // The grid, in the thinnest line; on whole pixels it needs no smoothing.
    const QColor gridColor = withAlpha(onSurface, dark ? 0.05 : 0.04);
    const qreal hairline = 1 / dpr;
    for (qreal x = 0; x < area.width(); x += PreviewLayout::kGridStep)
        p.fillRect(QRectF(x, 0, hairline, area.height()), gridColor);
    for (qreal y = 0; y < area.height(); y += PreviewLayout::kGridStep)
        p.fillRect(QRectF(0, y, area.width(), hairline), gridColor);
    p.setRenderHint(QPainter::Antialiasing);

    if (layout)
        paintMap(p, *layout, primary, dark);

    // The rounded corners are cut out last: a clip path would make every
    // stroke above go through a mask, and cost more than the whole drawing.
    QPainterPath corners;
    corners.addRect(rect);
    corners = corners.subtracted(roundedTopAndBottom(rect, topRadius, bottomRadius));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(corners, Qt::black);
    return image;
}

void MapPreview::paintMap(QPainter &p, const PreviewLayout &layout, QColor primary, bool dark) {
    const QColor edge = withAlpha(primary, 0.85);
    QPen link(edge, 1.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(link);
    p.setBrush(Qt::NoBrush);
    const bool looks = !layout.linkLooks.isEmpty();
    for (qsizetype i = 0; i < layout.links.size(); ++i) {
        if (looks) {
            link.setColor(NodeStyle::linkColor(layout.linkLooks[i].color, edge, dark));
            p.setPen(link);
        }
        p.drawPath(layout.links[i].path<QPainterPath>());
    }
    // Arrowheads where a link meets its marks, and a label as a small mark
    // of its own at the curve's middle: words would not be read at this size.
    if (looks) {
        p.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < layout.links.size(); ++i) {
            const PreviewLayout::LinkLook &look = layout.linkLooks[i];
            QColor solid = NodeStyle::linkColor(look.color, edge, dark);
            solid.setAlphaF(0.95f);
            p.setBrush(solid);
            const LinkCurve &curve = layout.links[i];
            for (const auto &[on, atTo] : {std::pair(look.arrowFrom, false), std::pair(look.arrowTo, true)}) {
                if (!on)
                    continue;
                const LinkCurve::Arrow a =
                    curve.arrowAt(layout.marks[atTo ? look.to : look.from], atTo, kArrowLength, kArrowWidth);
                p.drawPolygon(QPolygonF({a.tip, a.left, a.right}));
            }
            if (look.labelled) {
                const QPointF mid = curve.pointAt(0.5);
                p.drawRoundedRect(
                    QRectF(mid.x() - kLabelWidth / 2, mid.y() - kLabelHeight / 2, kLabelWidth, kLabelHeight),
                    kLabelHeight / 2, kLabelHeight / 2);
            }
        }
    }

    // Every mark of a colour has the same size: draw one and stamp it, which
    // is far cheaper than filling and stroking each rounded rectangle.
    if (layout.marks.isEmpty())
        return;
    const qreal dpr = p.device()->devicePixelRatioF();
    const QSizeF markSize = layout.marks.first().size();
    const qreal margin = 1;
    const auto stamp = [&](const QString &color) {
        QImage mark((QSizeF(markSize.width() + 2 * margin, markSize.height() + 2 * margin) * dpr).toSize(),
                    QImage::Format_ARGB32_Premultiplied);
        mark.setDevicePixelRatio(dpr);
        mark.fill(Qt::transparent);
        QPainter m(&mark);
        m.setRenderHint(QPainter::Antialiasing);
        const QColor border = withAlpha(primary, 0.9), fill = withAlpha(primary, 0.18);
        m.setPen(QPen(color.isEmpty() ? border : NodeStyle::linkColor(color, border, dark), 1.2));
        m.setBrush(color.isEmpty() ? fill : NodeStyle::linkColor(color, withAlpha(primary, 0.3), dark));
        m.drawRoundedRect(QRectF(QPointF(margin, margin), markSize), 5, 5);
        return mark;
    };
    if (layout.markColors.isEmpty()) {
        const QImage mark = stamp(QString());
        for (const QRectF &r : layout.marks)
            p.drawImage(r.topLeft() - QPointF(margin, margin), mark);
        return;
    }
    QHash<QString, QImage> marks;
    for (qsizetype i = 0; i < layout.marks.size(); ++i) {
        const QString color = NodeStyle::hue(layout.markColors[i]).isValid() ? layout.markColors[i] : QString();
        auto found = marks.find(color);
        if (found == marks.end())
            found = marks.insert(color, stamp(color));
        p.drawImage(layout.marks[i].topLeft() - QPointF(margin, margin), *found);
    }
}
