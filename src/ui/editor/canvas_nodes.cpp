// SPDX-License-Identifier: Apache-2.0

#include "canvas_nodes.h"

#include "editor/map_canvas.h"
#include "soft_shadow.h"
#include "vertex_colour_node.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGOpacityNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QStyleHints>
#include <QTextLayout>
#include <cmath>
#include <cstring>

namespace {

using CP = QSGGeometry::ColoredPoint2D;
using TP = QSGGeometry::TexturedPoint2D;

constexpr QChar kEllipsis(0x2026);
// How the node view's glows and drop shadow look (blur, spread, offset).
constexpr double kGlowBlur = 14, kGlowSpread = 0.5;
constexpr double kShadowBlur = 8, kShadowDrop = 4;
constexpr double kBorderWidth = 1.1, kSourceBorderWidth = 1.6;
constexpr int kGlowFadeMs = 140;
// Label pictures drawn per frame at most, so that crossing a zoom level
// spreads the work over frames; the others show their old picture meanwhile.
constexpr qint64 kRenderBudgetNs = 3'000'000;
// Label pictures kept beyond those on screen, by total bytes.
constexpr qint64 kTextureBytes = 16ll << 20;
// Below this zoom a node but its text is drawn as one picture.
constexpr double kSpritesBelow = 0.5;
// Room beside a line's advance for glyphs that reach past it (italics, "f").
constexpr double kInkSlack = 2;

QRectF boxOf(const MapNode &n) {
    return {MapCanvas::kCentre + n.x - n.w / 2, MapCanvas::kCentre + n.y - n.h / 2, n.w, n.h};
}

double radiusOf(const MapNode &n) { return std::clamp(n.h / 2, 12.0, 22.0); }

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

void setColoured(CP &v, QPointF p, QColor c) {
    const double a = c.alphaF();
    v.set(float(p.x()), float(p.y()), uchar(std::lround(c.red() * a)), uchar(std::lround(c.green() * a)),
          uchar(std::lround(c.blue() * a)), uchar(std::lround(255 * a)));
}

// One nine-patch: the blurred shape's corners keep their size, its edges
// stretch, its middle (under the opaque box) is left out.
void appendPatch(QList<TP> &vertices, QList<quint32> &indices, const QRectF &box, double grow, double edge) {
    const double side = 2 * edge + 1;
    const double xs[4] = {box.left() - grow, box.left() - grow + edge, box.right() + grow - edge, box.right() + grow};
    const double ys[4] = {box.top() - grow, box.top() - grow + edge, box.bottom() + grow - edge, box.bottom() + grow};
    const double ts[4] = {0, edge / side, (edge + 1) / side, 1};
    const quint32 base = quint32(vertices.size());
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            TP v;
            v.set(float(xs[col]), float(ys[row]), float(ts[col]), float(ts[row]));
            vertices.append(v);
        }
    for (quint32 row = 0; row < 3; ++row)
        for (quint32 col = 0; col < 3; ++col) {
            if (row == 1 && col == 1)
                continue;
            const quint32 a = base + row * 4 + col, b = a + 1, c = a + 4, d = c + 1;
            indices.append({a, b, d, a, d, c});
        }
}

QSGGeometryNode *texturedNode(QSGTexture *texture) {
    auto *node = new QSGGeometryNode;
    auto *geometry =
        new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    auto *material = new QSGTextureMaterial;
    material->setTexture(texture);
    material->setFiltering(QSGTexture::Linear);
    node->setMaterial(material);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

template <typename V>
void fill(QSGGeometryNode *node, const QList<V> &vertices, const QList<quint32> &indices) {
    QSGGeometry *g = node->geometry();
    g->allocate(int(vertices.size()), int(indices.size()));
    std::memcpy(g->vertexData(), vertices.constData(), size_t(vertices.size()) * sizeof(V));
    std::memcpy(g->indexData(), indices.constData(), size_t(indices.size()) * sizeof(quint32));
    node->markDirty(QSGNode::DirtyGeometry);
}

} // namespace

// ---- the label's layout ----

double NodeLabel::lineStep() { return std::round(kLineHeight * 64) / 64; }

QFont NodeLabel::font() {
    QFont f = QGuiApplication::font();
    f.setPixelSize(int(kPixelSize));
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    return f;
}

QFont NodeLabel::hintFont() {
    QFont f = QGuiApplication::font();
    f.setPixelSize(int(kPixelSize));
    f.setWeight(QFont::Medium);
    return f;
}

NodeLabel NodeLabel::layout(const QString &text, QSizeF area) {
    NodeLabel out;
    out.area = area;
    const double step = lineStep();
    if (text.isEmpty()) {
        // The placeholder, one line centred in the height.
        out.hint = true;
        const QString hint = QStringLiteral("Skriv…");
        const double width = QFontMetricsF(hintFont()).horizontalAdvance(hint);
        out.lines.append({hint, (area.width() - width) / 2, (area.height() - kLineHeight) / 2, width});
        return out;
    }
    QString plain = Corvala::shown(text);
    plain.replace(u'\n', QChar::LineSeparator);
    const QFont f = font();
    QTextLayout layout(plain, f);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const int fit = std::max(1, int(std::floor(area.height() / kLineHeight)));
    const QFontMetricsF metrics(f);
    struct Span {
        int start, length;
        double width;
    };
    QList<Span> spans;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(area.width());
        if (spans.size() == fit) {
            // One line more than fits: the text goes on past the last one shown.
            out.cut = true;
            break;
        }
        spans.append({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();
    for (int i = 0; i < spans.size(); ++i) {
        QString s = plain.mid(spans[i].start, spans[i].length);
        while (!s.isEmpty() && (s.back() == QChar::LineSeparator || s.back().isSpace()))
            s.chop(1);
        double width = spans[i].width;
        if (out.cut && i == spans.size() - 1) {
            const QString rest = plain.mid(spans[i].start).replace(QChar::LineSeparator, u' ');
            const QString withMark = s + kEllipsis;
            if (metrics.horizontalAdvance(withMark) <= area.width())
                s = withMark;
            else
                s = metrics.elidedText(rest, Qt::ElideRight, area.width());
            width = metrics.horizontalAdvance(s);
        }
        out.lines.append({s, (area.width() - width) / 2, i * step, width});
    }
    // The lines that fit, centred in the height as the node view centres them.
    const double shown = double(out.lines.size());
    const double pad = std::max(0.0, (area.height() - shown * kLineHeight) / 2);
    for (Line &l : out.lines)
        l.top += pad;
    return out;
}

// ---- render-side state ----

struct CanvasNodes::Label {
    NodeLabel layout;
    QSGTexture *texture = nullptr;
    QPointF origin; // the picture's top left in the text area
    double scale = 0;
    QColor colour;
    quint64 used = 0;
};

// Where a node's drawing lies in the batches, so that a moved node is moved
// there instead of building every node again.
struct Placed {
    QRectF box;
    int boxFirst = 0, boxCount = 0;   // its box's edge and text bars
    int fillFirst = 0, fillCount = 0; // its box's opaque fill
    QString shadowKey;
    int shadowFirst = 0;
    int label = -1;
    int sprite = -1; // its picture when zoomed far out
};

// A whole node but its text (shadow, box, border) as one picture, for the
// canvas zoomed far out: two triangles in place of about eighty.
struct CanvasNodes::Sprite {
    QSGTexture *texture = nullptr;
    QRectF frame; // the picture's area around the box, in canvas units from its top left
    double scale = 0;
    quint64 used = 0;
};

struct CanvasNodes::Scene {
    QHash<int, Placed> placed; // by row
    QHash<QString, QSGGeometryNode *> shadowNodes;
    QSGNode *root = nullptr;
    QSGNode *shadows = nullptr;
    QSGNode *glows = nullptr;
    QSGNode *sprites = nullptr;
    QSGGeometryNode *fills = nullptr;
    QSGGeometryNode *boxes = nullptr;
    QSGNode *labels = nullptr;
    QHash<QString, QSGTexture *> patches;
    QHash<QString, Label *> labelCache; // by text and area
    QList<QSGSimpleTextureNode *> labelNodes;
    QHash<QString, Sprite *> spriteCache; // by size, look and scale
    QList<QSGSimpleTextureNode *> spriteNodes;
    quint64 generation = 0;

    ~Scene() {
        qDeleteAll(patches);
        for (Label *l : std::as_const(labelCache)) {
            delete l->texture;
            delete l;
        }
        for (Sprite *sp : std::as_const(spriteCache)) {
            delete sp->texture;
            delete sp;
        }
    }
};

namespace {

// The pictures belong to the node tree: the scene graph may still hold the
// nodes for a frame after the item is gone, and they must not outlive them.
struct SceneRoot : QSGNode {
    CanvasNodes::Scene *scene = nullptr;
    ~SceneRoot() override;
};

} // namespace

CanvasNodes::CanvasNodes(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setImplicitSize(MapCanvas::kSize, MapCanvas::kSize);
    for (QVariantAnimation *a : {&m_glowIn, &m_glowOut}) {
        a->setDuration(kGlowFadeMs);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
    }
    m_glowOut.setStartValue(1.0);
    m_glowOut.setEndValue(0.0);
    connect(&m_glowIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hoverGlow = v.toDouble();
        emit hoverGlowChanged();
        update();
    });
    connect(&m_glowOut, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fadingGlow = v.toDouble();
        update();
    });
    connect(&m_glowOut, &QVariantAnimation::finished, this, [this] {
        m_fading.clear();
        update();
    });
}

SceneRoot::~SceneRoot() { delete scene; }

CanvasNodes::~CanvasNodes() = default;

void CanvasNodes::releaseResources() {
    // The scene graph deletes the nodes, and the pictures with them.
    m_scene = nullptr;
    m_fullRebuild = true;
}

void CanvasNodes::setEditor(EditorController *e) {
    if (e == m_editor)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_editor = e;
    if (e) {
        const auto all = [this] { rebuildAll(); };
        NodeListModel *nodes = e->nodes();
        m_connections = {
            connect(nodes, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                        if (from.row() == to.row() && !roles.contains(NodeListModel::TextRole))
                            nodeChanged(from.row());
                        else
                            rebuildAll();
                    }),
            connect(nodes, &QAbstractItemModel::rowsInserted, this, all),
            connect(nodes, &QAbstractItemModel::rowsRemoved, this, all),
            connect(nodes, &QAbstractItemModel::modelReset, this, all),
            connect(e, &EditorController::selectionChanged, this,
                    [this] {
                        updateCursor();
                        rebuildAll();
                    }),
        };
    }
    emit editorChanged();
    rebuildAll();
}

void CanvasNodes::nodeChanged(int row) {
    m_dirtyRows.insert(row);
    update();
}

void CanvasNodes::rebuildAll() {
    m_fullRebuild = true;
    update();
}

void CanvasNodes::setZoom(qreal z) {
    if (z == m_zoom || !(z > 0))
        return;
    m_zoom = z;
    emit zoomChanged();
    // The edges' fringe is one pixel at the zoom the geometry was built for;
    // within a fifth of it nothing needs building again.
    const double drift = std::abs(std::log2(z / m_geometryZoom));
    if (drift > 0.3 || labelScale(z) != labelScale(m_geometryZoom) || spriteScale(z) != spriteScale(m_geometryZoom))
        rebuildAll();
}

void CanvasNodes::setViewRect(const QRectF &r) {
    if (r == m_view)
        return;
    m_view = r;
    emit viewRectChanged();
    // Built for an area beyond the screen: small pans and zooms in build nothing.
    const bool muchSmaller = r.width() * 4 < m_covered.width();
    if (!m_covered.contains(r) || !m_labelled.contains(r) || muchSmaller)
        rebuildAll();
}

void CanvasNodes::setLiveId(const QString &id) {
    if (id == m_liveId)
        return;
    m_liveId = id;
    emit liveIdChanged();
    rebuildAll();
}

double CanvasNodes::labelScale(double zoom) {
    if (NodeLabel::kPixelSize * zoom < 4)
        return 0;
    double s = 0.5;
    while (s < zoom && s < 4)
        s *= 2;
    return s;
}

double CanvasNodes::spriteScale(double zoom) {
    if (!(zoom < kSpritesBelow))
        return 0;
    double s = kSpritesBelow;
    while (s / 2 >= zoom && s > 1.0 / 32)
        s /= 2;
    return s;
}

QString CanvasNodes::nodeAt(const Corvala &map, QPointF p) {
    // The last node is drawn on top; the first id found from there wins the press.
    for (auto it = map.nodes.crbegin(); it != map.nodes.crend(); ++it)
        if (boxOf(*it).contains(p))
            return it->id;
    return {};
}

QVariantMap CanvasNodes::labelInfo(const QString &id) const {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    if (!map)
        return {};
    for (const MapNode &n : map->nodes)
        if (n.id == id) {
            const NodeLabel l =
                NodeLabel::layout(n.text, QSizeF(n.w - 2 * NodeLabel::kMarginX, n.h - 2 * NodeLabel::kMarginY));
            QStringList lines;
            for (const auto &line : l.lines)
                lines.append(line.text);
            return {{QStringLiteral("lines"), lines}, {QStringLiteral("cut"), l.cut}};
        }
    return {};
}

bool CanvasNodes::contains(const QPointF &point) const {
    if (QQuickItem::contains(point))
        return true;
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    return map && !nodeAt(*map, point).isEmpty();
}

QSGTexture *CanvasNodes::shadowTexture(QColor colour, double blur, int radius, int *pad) {
    const double sigma = SoftShadow::sigmaFor(blur);
    *pad = std::max(1, int(std::ceil(sigma * 3)));
    const QString key = QStringLiteral("%1/%2/%3").arg(colour.rgba(), 0, 16).arg(sigma).arg(radius);
    QSGTexture *&texture = m_scene->patches[key];
    if (!texture) {
        int p = 0;
        texture = window()->createTextureFromImage(SoftShadow::patch(colour, sigma, radius, &p),
                                                   QQuickWindow::TextureHasAlphaChannel);
        texture->setFiltering(QSGTexture::Linear);
    }
    return texture;
}

CanvasNodes::Sprite *CanvasNodes::spriteFor(const MapNode &n, bool source, double scale, bool allowRender) {
    const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(n.w).arg(n.h).arg(source).arg(scale).arg(m_look);
    Sprite *&sprite = m_scene->spriteCache[key];
    if (sprite) {
        sprite->used = m_scene->generation;
        return sprite;
    }
    if (!allowRender) {
        m_scene->spriteCache.remove(key);
        return nullptr;
    }
    // The same shadow, box and border the triangles make, painted.
    const double radius = std::clamp(radiusOf(n), 0.0, std::min(n.w, n.h) / 2);
    const int r = std::max(0, int(std::lround(radiusOf(n))));
    const double sigma = SoftShadow::sigmaFor(kShadowBlur);
    int pad = 0;
    const QImage patch = SoftShadow::patch(m_shadow, sigma, r, &pad);
    const QRectF box(0, 0, n.w, n.h);
    const QRectF frame = box.adjusted(-pad, -pad, pad, pad + kShadowDrop);
    QImage image(QSize(int(std::ceil(frame.width() * scale)) + 2, int(std::ceil(frame.height() * scale)) + 2),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(1, 1);
        p.scale(scale, scale);
        p.translate(-frame.topLeft());
        // The shadow's nine-patch: corners kept, edges and middle stretched.
        const QRectF target = box.translated(0, kShadowDrop).adjusted(-pad, -pad, pad, pad);
        const double edge = pad + r, side = patch.width();
        const double xs[4] = {target.left(), target.left() + edge, target.right() - edge, target.right()};
        const double ys[4] = {target.top(), target.top() + edge, target.bottom() - edge, target.bottom()};
        const double ss[4] = {0, edge, edge + 1, side};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                if (xs[col + 1] > xs[col] && ys[row + 1] > ys[row])
                    p.drawImage(QRectF(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1])), patch,
                                QRectF(QPointF(ss[col], ss[row]), QPointF(ss[col + 1], ss[row + 1])));
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, m_top);
        fill.setColorAt(1, m_bottom);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        p.fillPath(shape, fill);
        // A border under a pixel wide is a pixel wide and as much fainter.
        const double width = source ? kSourceBorderWidth : kBorderWidth;
        const double drawn = std::max(width, 1 / scale);
        QColor ink = source ? m_source : m_border;
        ink.setAlphaF(float(ink.alphaF() * width / drawn));
        const double half = drawn / 2;
        QPainterPath edgePath;
        edgePath.addRoundedRect(box.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                                std::max(0.0, radius - half));
        p.strokePath(edgePath, QPen(ink, drawn));
    }
    sprite = new Sprite;
    sprite->texture = window()->createTextureFromImage(
        image,
        QQuickWindow::CreateTextureOptions(QQuickWindow::TextureCanUseAtlas | QQuickWindow::TextureHasAlphaChannel));
    sprite->texture->setFiltering(QSGTexture::Linear);
    sprite->frame = frame;
    sprite->scale = scale;
    sprite->used = m_scene->generation;
    return sprite;
}

CanvasNodes::Label *CanvasNodes::labelFor(const MapNode &n, bool allowRender, bool *waiting) {
    const QSizeF area(n.w - 2 * NodeLabel::kMarginX, n.h - 2 * NodeLabel::kMarginY);
    const QString key = QStringLiteral("%1|%2|%3").arg(area.width()).arg(area.height()).arg(n.text);
    auto found = m_scene->labelCache.find(key);
    if (found == m_scene->labelCache.end() && !allowRender) {
        // Laid out in a later frame: crossing into a view of thousands of
        // new labels is spread over several.
        *waiting = true;
        return nullptr;
    }
    Label *&label = found != m_scene->labelCache.end() ? *found : m_scene->labelCache[key];
    if (!label) {
        label = new Label;
        label->layout = NodeLabel::layout(n.text, area);
    }
    label->used = m_scene->generation;
    const double scale = labelScale(m_geometryZoom);
    const QColor colour = label->layout.hint ? withAlpha(m_text, 0.32) : m_text;
    if (scale > 0 && (label->scale != scale || label->colour != colour || !label->texture)) {
        if (!allowRender) {
            *waiting = true;
            return label;
        }
        // The picture covers the lines' ink only, not the whole text area: on
        // a software rasteriser every transparent pixel of it costs as much.
        QRectF ink;
        for (const NodeLabel::Line &line : label->layout.lines)
            ink |= QRectF(line.x - kInkSlack, line.top, line.width + 2 * kInkSlack, NodeLabel::kLineHeight);
        ink = ink.intersected(QRectF(QPointF(-kInkSlack, 0), area + QSizeF(2 * kInkSlack, 0)));
        ink = QRectF(QPointF(std::floor(ink.left()), std::floor(ink.top())),
                     QPointF(std::ceil(ink.right()), std::ceil(ink.bottom())));
        // One pixel of room around the text for its antialiased edges.
        const QSize size(int(std::ceil(ink.width() * scale)) + 2, int(std::ceil(ink.height() * scale)) + 2);
        if (size.width() > 2 && size.height() > 2) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::TextAntialiasing);
                painter.translate(1, 1);
                painter.scale(scale, scale);
                painter.translate(-ink.topLeft());
                painter.setPen(colour);
                const QFont f = label->layout.hint ? NodeLabel::hintFont() : NodeLabel::font();
                painter.setFont(f);
                const QFontMetricsF metrics(f);
                // The glyphs sit in their line's step as the label's do.
                const double baseline = (NodeLabel::kLineHeight - metrics.height()) / 2 + metrics.ascent();
                for (const NodeLabel::Line &line : label->layout.lines)
                    painter.drawText(QPointF(line.x, line.top + baseline), line.text);
            }
            label->origin = ink.topLeft();
            delete label->texture;
            label->texture = window()->createTextureFromImage(
                image, QQuickWindow::CreateTextureOptions(QQuickWindow::TextureCanUseAtlas
                                                          | QQuickWindow::TextureHasAlphaChannel));
            label->texture->setFiltering(QSGTexture::Linear);
            label->scale = scale;
            label->colour = colour;
        }
    }
    return label;
}

QSGNode *CanvasNodes::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    auto *root = static_cast<SceneRoot *>(old);
    if (!root) {
        // A first frame, or the scene graph dropped the last tree.
        root = new SceneRoot;
        root->scene = new Scene;
        Scene &n = *root->scene;
        n.root = root;
        n.shadows = new QSGNode;
        n.glows = new QSGNode;
        n.sprites = new QSGNode;
        n.fills = newVertexColourNode();
        n.fills->setMaterial(newOpaqueVertexColourMaterial());
        n.boxes = newVertexColourNode();
        n.labels = new QSGNode;
        for (QSGNode *c : {n.shadows, n.glows, n.sprites, static_cast<QSGNode *>(n.fills),
                           static_cast<QSGNode *>(n.boxes), n.labels})
            root->appendChildNode(c);
        m_fullRebuild = true;
    }
    m_scene = root->scene;
    old = root;
    Scene &s = *m_scene;

    // The glows change with the pointer, apart from the rest.
    while (QSGNode *c = s.glows->firstChild())
        delete c;
    if (map) {
        const auto glowOf = [&](const QString &id, double opacity) {
            if (id.isEmpty() || id == m_liveId || opacity <= 0)
                return;
            for (const MapNode &n : map->nodes)
                if (n.id == id) {
                    const bool source = m_editor->linkFrom() == id;
                    // One picture per colour; the fade is the node's opacity, not
                    // a picture blurred again for every step of it.
                    const QColor colour = withAlpha(source ? m_source : m_border, 0.45);
                    const int radius = std::max(0, int(std::lround(radiusOf(n) + kGlowSpread)));
                    int pad = 0;
                    QSGTexture *t = shadowTexture(colour, kGlowBlur, radius, &pad);
                    QList<TP> v;
                    QList<quint32> i;
                    appendPatch(v, i, boxOf(n), pad + kGlowSpread, pad + radius);
                    QSGGeometryNode *node = texturedNode(t);
                    fill(node, v, i);
                    auto *fade = new QSGOpacityNode;
                    fade->setOpacity(std::min(1.0, opacity));
                    fade->appendChildNode(node);
                    s.glows->appendChildNode(fade);
                    return;
                }
        };
        glowOf(m_fading, m_fadingGlow);
        if (m_hovered != m_editor->linkFrom())
            glowOf(m_hovered, m_hoverGlow);
        glowOf(m_editor->linkFrom(), 1);
    }

    if (!m_fullRebuild && map && !m_dirtyRows.isEmpty()) {
        // Nodes moved: their vertices move with them, when nothing else changed.
        QSet<QSGGeometryNode *> touched;
        for (int row : std::as_const(m_dirtyRows)) {
            if (row < 0 || row >= map->nodes.size()) {
                m_fullRebuild = true;
                break;
            }
            const MapNode &n = map->nodes[row];
            const QRectF box = boxOf(n);
            const auto placed = s.placed.find(row);
            if (placed == s.placed.end()) {
                if (n.id != m_liveId && box.adjusted(-40, -40, 40, 40).intersects(m_covered))
                    m_fullRebuild = true;
                continue;
            }
            if (placed->box.size() != box.size()) {
                m_fullRebuild = true;
                break;
            }
            const QPointF d = box.topLeft() - placed->box.topLeft();
            placed->box = box;
            CP *v = s.boxes->geometry()->vertexDataAsColoredPoint2D() + placed->boxFirst;
            for (int i = 0; i < placed->boxCount; ++i, ++v)
                v->set(float(v->x + d.x()), float(v->y + d.y()), v->r, v->g, v->b, v->a);
            touched.insert(s.boxes);
            v = s.fills->geometry()->vertexDataAsColoredPoint2D() + placed->fillFirst;
            for (int i = 0; i < placed->fillCount; ++i, ++v)
                v->set(float(v->x + d.x()), float(v->y + d.y()), v->r, v->g, v->b, v->a);
            touched.insert(s.fills);
            if (QSGGeometryNode *shadow = s.shadowNodes.value(placed->shadowKey)) {
                TP *t = shadow->geometry()->vertexDataAsTexturedPoint2D() + placed->shadowFirst;
                for (int i = 0; i < 16; ++i, ++t)
                    t->set(float(t->x + d.x()), float(t->y + d.y()), t->tx, t->ty);
                touched.insert(shadow);
            }
            if (placed->label >= 0 && placed->label < s.labelNodes.size())
                s.labelNodes[placed->label]->setRect(s.labelNodes[placed->label]->rect().translated(d));
            if (placed->sprite >= 0 && placed->sprite < s.spriteNodes.size())
                s.spriteNodes[placed->sprite]->setRect(s.spriteNodes[placed->sprite]->rect().translated(d));
        }
        m_dirtyRows.clear();
        for (QSGGeometryNode *node : std::as_const(touched))
            node->markDirty(QSGNode::DirtyGeometry);
    }
    m_dirtyRows.clear();
    if (!m_fullRebuild)
        return old;
    m_fullRebuild = false;
    s.placed.clear();
    s.shadowNodes.clear();
    m_geometryZoom = m_zoom;
    // A little beyond the screen, so that small pans build nothing new; not
    // more: what lies off screen still costs the rasteriser its triangles.
    const double reach = 0.15;
    m_covered = m_view.adjusted(-m_view.width() * reach, -m_view.height() * reach, m_view.width() * reach,
                                m_view.height() * reach);
    // Labels are a draw each: only those near the screen get one.
    const double labelReach = 0.2;
    m_labelled = m_view.adjusted(-m_view.width() * labelReach, -m_view.height() * labelReach,
                                 m_view.width() * labelReach, m_view.height() * labelReach);
    ++s.generation;

    while (QSGNode *c = s.shadows->firstChild())
        delete c;
    QList<CP> boxVertices;
    QList<quint32> boxIndices;
    OpaqueTriangles fills;
    QHash<QString, std::pair<QList<TP>, QList<quint32>>> shadowGeometry;
    QHash<QString, QSGTexture *> shadowTextures;
    const double pixel = 1.0 / m_geometryZoom;
    const double scale = labelScale(m_geometryZoom);
    const QString source = m_editor ? m_editor->linkFrom() : QString();
    QElapsedTimer budget;
    budget.start();
    bool waiting = false;
    int drawn = 0, labelsUsed = 0;
    // The picture nodes are kept from build to build; a new one gets its
    // texture before it joins the tree (a renderer may look at it then).
    const auto place = [](QList<QSGSimpleTextureNode *> &nodes, QSGNode *parent, int i, QSGTexture *texture,
                          const QRectF &rect) {
        if (i < nodes.size()) {
            QSGSimpleTextureNode *node = nodes[i];
            if (node->texture() != texture)
                node->setTexture(texture);
            if (node->rect() != rect)
                node->setRect(rect);
            return;
        }
        auto *node = new QSGSimpleTextureNode;
        node->setFiltering(QSGTexture::Linear);
        node->setOwnsTexture(false);
        node->setTexture(texture);
        node->setRect(rect);
        nodes.append(node);
        parent->appendChildNode(node);
    };
    const auto placeLabel = [&](int i, QSGTexture *texture, const QRectF &rect) {
        place(s.labelNodes, s.labels, i, texture, rect);
    };
    const double spriteAt = spriteScale(m_geometryZoom);
    int spritesUsed = 0;

    if (map) {
        // Nodes on screen first, so that their labels are drawn within the budget first.
        QList<const MapNode *> order;
        for (const MapNode &n : map->nodes) {
            if (n.id == m_liveId)
                continue;
            const QRectF box = boxOf(n);
            const QRectF frame = box.adjusted(-40, -40, 40, 40);
            if (!frame.intersects(m_covered))
                continue;
            order.append(&n);
        }
        drawn = int(order.size());
        // About what a box at full detail takes, so the lists grow once.
        boxVertices.reserve(order.size() * 150);
        boxIndices.reserve(order.size() * 700);
        fills.vertices.reserve(order.size() * 40);
        fills.indices.reserve(order.size() * 110);
        // The labels on screen are drawn first within the frame's budget,
        // then those around it.
        for (const MapNode *np : std::as_const(order))
            if (budget.nsecsElapsed() < kRenderBudgetNs && boxOf(*np).intersects(m_view))
                labelFor(*np, true, &waiting);
        for (const MapNode *np : std::as_const(order)) {
            const MapNode &n = *np;
            const QRectF box = boxOf(n);
            const double radius = radiusOf(n);
            Placed &placed = s.placed[int(np - map->nodes.constData())];
            placed.box = box;
            const bool isSource = n.id == source;
            bool sprited = false;
            if (spriteAt > 0) {
                if (Sprite *sp = spriteFor(n, isSource, spriteAt, budget.nsecsElapsed() < kRenderBudgetNs)) {
                    const double px = 1 / sp->scale;
                    const QSize size = sp->texture->textureSize();
                    placed.sprite = spritesUsed;
                    place(s.spriteNodes, s.sprites, spritesUsed++, sp->texture,
                          QRectF(box.topLeft() + sp->frame.topLeft() - QPointF(px, px), QSizeF(size) * px));
                    placed.boxFirst = int(boxVertices.size());
                    placed.boxCount = 0;
                    placed.fillCount = 0;
                    sprited = true;
                } else
                    waiting = true; // its picture in a later frame; boxes stand in meanwhile
            }
            if (!sprited) {
                // The drop shadow below the box.
                {
                    const int r = std::max(0, int(std::lround(radius)));
                    int pad = 0;
                    QSGTexture *t = shadowTexture(m_shadow, kShadowBlur, r, &pad);
                    const QString key = QString::number(quintptr(t));
                    shadowTextures.insert(key, t);
                    auto &[v, i] = shadowGeometry[key];
                    placed.shadowKey = key;
                    placed.shadowFirst = int(v.size());
                    appendPatch(v, i, box.translated(0, kShadowDrop), pad, pad + r);
                }
                BoxLook look;
                look.topLeft = m_top;
                look.bottomRight = m_bottom;
                look.border = isSource ? m_source : m_border;
                look.borderWidth = isSource ? kSourceBorderWidth : kBorderWidth;
                look.radius = radius;
                placed.boxFirst = int(boxVertices.size());
                placed.fillFirst = int(fills.vertices.size());
                appendBox(boxVertices, boxIndices, box, look, pixel, &fills);
                placed.fillCount = int(fills.vertices.size()) - placed.fillFirst;
                placed.boxCount = int(boxVertices.size()) - placed.boxFirst;
            }

            const QPointF textAt = box.topLeft() + QPointF(NodeLabel::kMarginX, NodeLabel::kMarginY);
            const bool onScreen = box.intersects(m_view);
            if (!box.intersects(m_labelled))
                continue;
            bool labelWaiting = false;
            Label *label =
                labelFor(n, budget.nsecsElapsed() < (onScreen ? kRenderBudgetNs : kRenderBudgetNs / 2), &labelWaiting);
            waiting |= labelWaiting;
            if (!label)
                continue;
            if (scale > 0 && label->texture) {
                // Until its picture at this scale is drawn, the one it has stands in.
                const double ls = label->scale;
                const QSize size = label->texture->textureSize();
                placed.label = labelsUsed;
                placeLabel(labelsUsed++, label->texture,
                           QRectF(textAt + label->origin - QPointF(1 / ls, 1 / ls), QSizeF(size) / ls));
            } else {
                // Text under about 4 px: each line as a bar of its length.
                const QColor ink = withAlpha(m_text, label->layout.hint ? 0.12 : 0.4);
                const double step = NodeLabel::lineStep();
                for (const NodeLabel::Line &line : label->layout.lines) {
                    const QRectF bar(textAt + QPointF(line.x, line.top + step * 0.3), QSizeF(line.width, step * 0.4));
                    const quint32 base = quint32(boxVertices.size());
                    for (QPointF p : {bar.topLeft(), bar.topRight(), bar.bottomRight(), bar.bottomLeft()}) {
                        CP v;
                        setColoured(v, p, ink);
                        boxVertices.append(v);
                    }
                    boxIndices.append({base, base + 1, base + 2, base, base + 2, base + 3});
                }
                placed.boxCount = int(boxVertices.size()) - placed.boxFirst;
            }
        }
    }
    for (auto it = shadowGeometry.cbegin(); it != shadowGeometry.cend(); ++it) {
        QSGGeometryNode *node = texturedNode(shadowTextures.value(it.key()));
        fill(node, it->first, it->second);
        s.shadows->appendChildNode(node);
        s.shadowNodes.insert(it.key(), node);
    }
    fill(s.fills, fills.vertices, fills.indices);
    fill(s.boxes, boxVertices, boxIndices);
    // Picture nodes beyond those used go.
    while (s.spriteNodes.size() > spritesUsed) {
        QSGSimpleTextureNode *node = s.spriteNodes.takeLast();
        s.sprites->removeChildNode(node);
        delete node;
    }
    while (s.labelNodes.size() > labelsUsed) {
        QSGSimpleTextureNode *node = s.labelNodes.takeLast();
        s.labels->removeChildNode(node);
        delete node;
    }

    // Pictures not used now go once they take more than their share.
    qint64 bytes = 0;
    for (const Label *l : std::as_const(s.labelCache))
        if (l->texture)
            bytes += qint64(l->texture->textureSize().width()) * l->texture->textureSize().height() * 4;
    if (bytes > kTextureBytes || s.labelCache.size() > 8000) {
        for (auto it = s.labelCache.begin(); it != s.labelCache.end();) {
            if ((*it)->used != s.generation) {
                delete (*it)->texture;
                delete *it;
                it = s.labelCache.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (s.spriteCache.size() > 512) {
        for (auto it = s.spriteCache.begin(); it != s.spriteCache.end();) {
            if ((*it)->used != s.generation) {
                delete (*it)->texture;
                delete *it;
                it = s.spriteCache.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (m_drawn != drawn) {
        m_drawn = drawn;
        QMetaObject::invokeMethod(this, &CanvasNodes::drawnChanged, Qt::QueuedConnection);
    }
    if (waiting) {
        // The rest of the labels in the next frames.
        m_fullRebuild = true;
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
    }
    return old;
}

// ---- input ----

void CanvasNodes::mousePressEvent(QMouseEvent *event) {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    m_pressedId = map ? nodeAt(*map, event->position()) : QString();
    if (m_pressedId.isEmpty()) {
        event->ignore(); // the canvas pans or takes the tap
        return;
    }
    // A field being edited elsewhere loses its focus, as on any click outside it.
    forceActiveFocus(Qt::MouseFocusReason);
    m_pressPos = m_lastPos = event->position();
    m_dragging = false;
    event->accept();
}

void CanvasNodes::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressedId.isEmpty() || !m_editor)
        return;
    const QPointF pos = event->position();
    if (!m_dragging) {
        // The threshold is in screen pixels; positions here are canvas units.
        if (QLineF(m_pressPos, pos).length() * m_zoom < QGuiApplication::styleHints()->startDragDistance())
            return;
        m_dragging = true;
        m_editor->beginGesture();
    }
    const QPointF d = pos - m_lastPos;
    m_lastPos = pos;
    m_editor->moveNode(m_pressedId, d.x(), d.y());
}

void CanvasNodes::mouseReleaseEvent(QMouseEvent *event) {
    const QString id = m_pressedId;
    const bool tapped = !id.isEmpty() && !m_dragging && m_editor;
    // The drag is one step of the editor's undo history.
    if (m_dragging && m_editor)
        m_editor->endGesture();
    m_pressedId.clear();
    m_dragging = false;
    if (!tapped)
        return;
    const MapPtr map = m_editor->map();
    QRectF box;
    for (const MapNode &n : map->nodes)
        if (n.id == id) {
            box = boxOf(n);
            break;
        }
    const bool linking = m_editor->linking();
    m_editor->tapNode(id);
    // A tap on the text, not on the margin around it, also edits.
    const QRectF text =
        box.adjusted(NodeLabel::kMarginX, NodeLabel::kMarginY, -NodeLabel::kMarginX, -NodeLabel::kMarginY);
    if (!linking && text.contains(event->position()))
        emit editRequested(id, event->position() - box.topLeft());
}

void CanvasNodes::mouseUngrabEvent() {
    if (m_dragging && m_editor)
        m_editor->endGesture();
    m_pressedId.clear();
    m_dragging = false;
}

void CanvasNodes::hoverEnterEvent(QHoverEvent *event) { hoverMoveEvent(event); }

void CanvasNodes::hoverMoveEvent(QHoverEvent *event) {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    setHovered(map ? nodeAt(*map, event->position()) : QString());
    event->ignore();
}

void CanvasNodes::hoverLeaveEvent(QHoverEvent *) { setHovered({}); }

void CanvasNodes::setHovered(const QString &id) {
    if (id == m_hovered)
        return;
    if (!m_hovered.isEmpty()) {
        m_fading = m_hovered;
        m_glowOut.stop();
        m_glowOut.setStartValue(m_hoverGlow);
        m_glowOut.start();
    }
    m_hovered = id;
    m_glowIn.stop();
    m_hoverGlow = 0;
    if (!id.isEmpty())
        m_glowIn.start();
    emit hoverGlowChanged();
    updateCursor();
    emit hoveredIdChanged();
    update();
}

void CanvasNodes::updateCursor() {
    if (m_hovered.isEmpty())
        unsetCursor();
    else
        setCursor(m_editor && m_editor->linking() ? Qt::PointingHandCursor : Qt::SizeAllCursor);
    emit hoveredIdChanged();
}

int CanvasNodes::cursorShape() const { return int(cursor().shape()); }
