// SPDX-License-Identifier: Apache-2.0

#include "canvas_nodes.h"

#include "editor/map_canvas.h"
#include "soft_shadow.h"
#include "ui/drawing/painted_node.h"
#include "vertex_colour_node.h"

#include <QCursor>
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
#include <QScopeGuard>
#include <QStyleHints>
#include <QTimer>
#include <cmath>
#include <numeric>
#include <cstring>

namespace {

using CP = QSGGeometry::ColoredPoint2D;
using TP = QSGGeometry::TexturedPoint2D;

// Pictures of whole nodes drawn per frame at most, so that crossing a zoom
// level spreads the work over frames; boxes stand in meanwhile.
constexpr qint64 kRenderBudgetNs = 3'000'000;
// How long pictures that wait leave for a frame of some change to draw them
// in, before they ask for one: a little more than a frame at 60 Hz.
constexpr int kLabelWaitMs = 20;
// Pictures kept beyond those of the last build, by their total bytes, and
// by number (a label drawn as bars has no picture but its layout).
constexpr qint64 kPictureBytes = 16ll << 20;
constexpr qsizetype kMaxPictures = 8000;
// Below this zoom a node but its text is drawn as one picture.
constexpr double kSpritesBelow = 0.5;

// A node's x and y are its centre, measured from the map origin, which lies at kCentre on the
// canvas. A 100 by 40 node at (0, 0) therefore starts at kCentre - 50, kCentre - 20. Drawing, hit
// testing and the rebuild checks below go through this, so they agree on where a node is.
QRectF boxOf(const MapNode &n) {
    return {MapCanvas::kCentre + n.x - n.w / 2, MapCanvas::kCentre + n.y - n.h / 2, n.w, n.h};
}

// Scales the alpha the colour already has instead of replacing it, so a colour at 0.5 taken with
// 0.4 ends up at 0.2.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// At or beyond the ends the input colour itself comes back, so a finished fade shows the exact
// colour without rounding. In between, each channel including alpha is interpolated on its own.
QColor mixed(const QColor &a, const QColor &b, double t) {
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

void setColoured(CP &v, QPointF p, QColor c) {
    const double a = c.alphaF();
    v.set(float(p.x()), float(p.y()), uchar(std::lround(c.red() * a)), uchar(std::lround(c.green() * a)),
          uchar(std::lround(c.blue() * a)), uchar(std::lround(255 * a)));
}

// The corner radius of a shadow's or glow's picture: the box's, grown by
// `spread`, never more than half the grown box's smaller side (a low box
// would otherwise fold its patch over itself into streaks).
int patchRadius(const QRectF &box, double spread) {
    const double r = NodeStyle::drawnRadius(box.width(), box.height()) + spread;
    const double half = std::min(box.width(), box.height()) / 2 + spread;
    // Rounds to the nearest whole radius, but the cap is applied before the floor. With r and half
    // both 7.8 the result is 7; plain rounding would give 8 and the two corners would overlap.
    return std::max(0, int(std::floor(std::min(r + 0.5, half))));
}

// One nine-patch: the blurred shape's corners keep their size, its edges
// stretch, its middle (under the opaque box) is left out.
void appendPatch(QList<TP> &vertices, QList<quint32> &indices, const QRectF &box, double grow, double edge) {
    // The picture is taken to be two corners of `edge` pixels with one stretchable pixel between
    // them. For an edge of 20 it is 41 wide, and the cuts lie at 0, 20/41, 21/41 and 1.
    const double side = 2 * edge + 1;
    // The inner cuts stay in order only while 2 * edge is no more than the grown box. Callers pass
    // pad + radius as the edge, with the radius from patchRadius(), whose cap ensures that.
    const double xs[4] = {box.left() - grow, box.left() - grow + edge, box.right() + grow - edge, box.right() + grow};
    const double ys[4] = {box.top() - grow, box.top() - grow + edge, box.bottom() + grow - edge, box.bottom() + grow};
    const double ts[4] = {0, edge / side, (edge + 1) / side, 1};
    // Several patches share one vertex list, so indices count from where this one starts. Each
    // patch adds exactly 16 vertices, which the code that shifts a moved node's shadow relies on.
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

// Starts with empty geometry, to be given its contents by fill(). The node owns its geometry and
// material but not the texture, which stays with the scene's patches and may be shared by many
// nodes.
QSGGeometryNode *texturedNode(QSGTexture *texture) {
    auto *node = new QSGGeometryNode;
    // Indices are 32 bits wide because one node collects the patches of many map nodes, and fill()
    // copies quint32 values straight into the index buffer.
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

// Replaces a node's whole geometry. V must have the memory layout the geometry was created with
// (TP for textured nodes, CP for vertex-colour ones), since the bytes are copied unchecked. Empty
// lists are valid and leave the node drawing nothing.
template <typename V>
void fill(QSGGeometryNode *node, const QList<V> &vertices, const QList<quint32> &indices) {
    QSGGeometry *g = node->geometry();
    g->allocate(int(vertices.size()), int(indices.size()));
    std::memcpy(g->vertexData(), vertices.constData(), size_t(vertices.size()) * sizeof(V));
    std::memcpy(g->indexData(), indices.constData(), size_t(indices.size()) * sizeof(quint32));
    node->markDirty(QSGNode::DirtyGeometry);
}

// Deleting a scene-graph node also takes it out of its parent, so firstChild() moves on to the
// next one and the loop ends.
void deleteChildren(QSGNode *node) {
    while (QSGNode *c = node->firstChild())
        delete c;
}

} // namespace

// ---- fades ----

qint64 NodeFades::now() {
    // One clock for the whole process, started at the first call. Canvas items share fade state,
    // so the times they pass around have to be comparable.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Equal ends mean a settled value, whatever `start` holds. Otherwise the value runs linearly and
// then stays at `to`: a fade from 0 to 1 reads 0.5 after half of kFadeMs and 1 from kFadeMs on.
double NodeFades::Fade::at(qint64 t) const {
    if (from == to)
        return to;
    const double p = std::clamp(double(t - start) / NodeStyle::kFadeMs, 0.0, 1.0);
    return from + (to - from) * p;
}

// An unchanged target returns early so that a running fade isn't started over. On a new target,
// `from` must be read before `to` and `start` are overwritten: a fade turned back at 0.3 then runs
// from 0.3 to 0 over a full kFadeMs, without a jump.
void NodeFades::Fade::aim(double target, qint64 t) {
    if (target == to)
        return;
    from = at(t);
    to = target;
    start = t;
}

void NodeFades::aim(const QString &id, qint64 t) {
    if (id.isEmpty())
        return;
    const bool selected = m_selected.contains(id), hovered = id == m_hovered;
    // The target the keys chose has no pointer over it to show it: it looks
    // like the link's source, border and glow, the two ends alike.
    const bool origin = id == m_source || id == m_target, source = origin || m_marked.contains(id);
    auto it = m_fading.find(id);
    if (it == m_fading.end()) {
        if (!selected && !source && !hovered)
            return;
        it = m_fading.insert(id, {});
    }
    it->selected.aim(selected ? 1 : 0, t);
    it->source.aim(source ? 1 : 0, t);
    it->strong.aim(selected || source ? 1 : 0, t);
    // The link source and the node under the pointer glow; the selected
    // node's wider glow takes the narrow one's place.
    it->glow.aim((origin || hovered) && !selected ? 1 : 0, t);
    it->selectedGlow.aim(selected ? 1 : 0, t);
}

void NodeFades::setTarget(const QString &id, qint64 at) {
    if (id == m_target)
        return;
    const qint64 t = at < 0 ? now() : at;
    const QString was = m_target;
    m_target = id;
    aim(was, t);
    aim(id, t);
    emit changed();
}

// Takes the complete new state rather than a change to it, so each caller must pass on the parts
// it didn't touch. A negative `at` means the present time.
void NodeFades::sync(const QSet<QString> &selected, const QString &source, const QString &hovered,
                     const QSet<QString> &marked, qint64 at) {
    if (selected == m_selected && source == m_source && hovered == m_hovered && marked == m_marked)
        return;
    const qint64 t = at < 0 ? now() : at;
    // The union of old and new: nodes that have just lost a state must be aimed too, or they would
    // never fade back. The empty ids that may get in here are skipped by aim().
    QSet<QString> touched = m_selected | m_marked | selected | marked;
    touched << m_source << m_hovered << source << hovered;
    m_selected = selected;
    m_marked = marked;
    m_source = source;
    m_hovered = hovered;
    for (const QString &id : std::as_const(touched))
        aim(id, t);
    // Fades that have ended leave nothing behind.
    for (auto it = m_fading.begin(); it != m_fading.end();) {
        const Fading &f = *it;
        const bool still = f.selected.to || f.source.to || f.strong.to || f.glow.to || f.selectedGlow.to;
        // The latest of the five starts decides, so an entry stays until its last fade is through.
        // This clean-up runs only when the state changes; until then a finished entry remains, and
        // its values read as zero.
        const bool ended = t - std::max({f.selected.start, f.source.start, f.strong.start, f.glow.start,
                                         f.selectedGlow.start})
                           >= NodeStyle::kFadeMs;
        if (!still && ended)
            it = m_fading.erase(it);
        else
            ++it;
    }
    // Sent last, because the slots connected to it read the hovered node and the fades straight
    // back from this object.
    emit changed();
}

NodeFades::Look NodeFades::lookOf(const QString &id, qint64 t) const {
    const auto it = m_fading.constFind(id);
    if (it == m_fading.cend())
        return {};
    return {it->selected.at(t), it->source.at(t), it->strong.at(t), it->glow.at(t), it->selectedGlow.at(t)};
}

// A finished fade keeps `from` different from `to`, so the time has to be checked as well; without
// that the canvas would go on drawing frames for ever.
bool NodeFades::running(qint64 t) const {
    for (const Fading &f : m_fading)
        for (const Fade *fade : {&f.selected, &f.source, &f.strong, &f.glow, &f.selectedGlow})
            if (fade->from != fade->to && t - fade->start < NodeStyle::kFadeMs)
                return true;
    return false;
}

// The nodes that can't be drawn from the shared batches at time t. updatePaintNode() compares this
// set with the one it last built for, and a difference leads to a full rebuild.
QSet<QString> NodeFades::special(qint64 t) const {
    QSet<QString> out;
    for (auto it = m_fading.cbegin(); it != m_fading.cend(); ++it)
        if (!lookOf(it.key(), t).ordinary())
            out.insert(it.key());
    return out;
}

namespace {

// As a set the selection compares without regard to order, so reordering it alone starts no fade
// in NodeFades::sync(). A null editor counts as nothing selected.
QSet<QString> selectedSet(const EditorController *e) {
    return e ? QSet<QString>(e->selectedIds().cbegin(), e->selectedIds().cend()) : QSet<QString>();
}

// Find matches, and conflict copies until they are resolved.
QSet<QString> markedSet(const EditorController *e) {
    if (!e)
        return {};
    QSet<QString> marked(e->findMatches().cbegin(), e->findMatches().cend());
    for (const QString &id : e->conflictCopies())
        marked.insert(id);
    return marked;
}

} // namespace

// ---- render-side state ----

// A picture drawn for nodes, shared by those that look alike; `used` is the
// last build that drew it.
struct CanvasNodes::Picture {
    QSGTexture *texture = nullptr;
    quint64 used = 0;
    virtual ~Picture() { delete texture; }
    qint64 bytes() const {
        return texture ? qint64(texture->textureSize().width()) * texture->textureSize().height() * 4 : 0;
    }
};

// A node's text, laid out, and its picture at a scale and look.
struct CanvasNodes::Label : Picture {
    NodeLabel layout;
    QPointF origin; // the picture's top left in the text area
    double scale = 0;
    int look = -1;
};

// A whole node but its text (shadow, box, border) as one picture, for the
// canvas zoomed far out: two triangles in place of about eighty.
struct CanvasNodes::Sprite : Picture {
    QRectF frame; // the picture's area around the box, in canvas units from its top left
    double scale = 0;
};

// The nodes of one level, drawn in this order: glows, drop shadows, pictures
// of whole nodes, opaque fills, borders (and text as bars), the boxes of
// nodes with a look of their own, text. Nodes of one level do not overlap,
// so the order of their pieces among each other does not show.
struct CanvasNodes::Level {
    // These pointers don't own anything: the nodes belong to the tree under `root`. Deleting a
    // Level alone therefore frees no nodes, and `root` has to be deleted as well unless the whole
    // tree is going.
    QSGNode *root = nullptr;
    QSGNode *glows = nullptr;
    QSGNode *shadows = nullptr;
    QSGNode *sprites = nullptr;
    QSGGeometryNode *fills = nullptr;
    QSGGeometryNode *boxes = nullptr;
    QSGGeometryNode *special = nullptr;
    QSGNode *labels = nullptr;
    // Keyed by the texture's address written as a number. The nodes live until the next full
    // rebuild, which deletes them and clears this hash together.
    QHash<QString, QSGGeometryNode *> shadowNodes;
    // A pool that is reused between builds. Placed::label is an index into it and Placed::sprite
    // one into spriteNodes, so entries are only added or dropped at the end.
    QList<QSGSimpleTextureNode *> labelNodes;
    QList<QSGSimpleTextureNode *> spriteNodes;
    QList<QSGOpacityNode *> glowSlots; // each with its glow's geometry

    Level() {
        root = new QSGNode;
        glows = new QSGNode;
        shadows = new QSGNode;
        sprites = new QSGNode;
        fills = newVertexColourNode();
        fills->setMaterial(newOpaqueVertexColourMaterial());
        boxes = newVertexColourNode();
        special = newVertexColourNode();
        labels = new QSGNode;
        for (QSGNode *c : {glows, shadows, sprites, static_cast<QSGNode *>(fills), static_cast<QSGNode *>(boxes),
                           static_cast<QSGNode *>(special), labels})
            root->appendChildNode(c);
    }
};

// Where a node's drawing lies, so that a moved node is moved there instead of
// building every node again.
struct CanvasNodes::Placed {
    QRectF box;
    QRectF reach; // the box and all its pieces reach
    int level = 0;
    bool special = false;
    // Ranges into the vertex lists of the level's `boxes` and `fills`. Both counts are 0 where a
    // picture stands in for the box, and for special nodes, whose boxes buildSpecial() makes.
    int boxFirst = 0, boxCount = 0;   // its box's edge and text bars
    int fillFirst = 0, fillCount = 0; // its box's opaque fill
    // Empty when the node is drawn as a picture, since that has the shadow painted in.
    QString shadowKey;
    int shadowFirst = 0;
    int label = -1;
    int sprite = -1; // its picture when zoomed far out
};

struct CanvasNodes::Scene {
    QHash<int, Placed> placed; // by row
    QSGNode *root = nullptr;
    QList<Level *> levels; // their roots are the root's children, in order
    QHash<QString, QSGTexture *> patches;
    // Labels by text and area ("t|…"), sprites by size, scale and look ("s|…").
    QHash<QString, Picture *> pictures;
    // Goes up by one with each full rebuild and is what the `used` fields of labels and sprites
    // are compared with.
    quint64 generation = 0;

    ~Scene() {
        qDeleteAll(levels);
        qDeleteAll(patches);
        qDeleteAll(pictures);
    }

    // Pictures the last build did not use go once all take more than their share.
    void trimPictures() {
        qint64 bytes = 0;
        for (const Picture *p : std::as_const(pictures))
            bytes += p->bytes();
        if (bytes <= kPictureBytes && pictures.size() <= kMaxPictures)
            return;
        pictures.removeIf([this](const auto &it) {
            if (it.value()->used == generation)
                return false;
            delete it.value();
            return true;
        });
    }
};

namespace {

// The pictures belong to the node tree: the scene graph may still hold the
// nodes for a frame after the item is gone, and they must not outlive them.
struct SceneRoot : QSGNode {
    CanvasNodes::Scene *scene = nullptr;
    ~SceneRoot() override;
};

// While a fade runs, the canvas draws a frame at the display's pace.
constexpr int kFadeTickMs = 16;

} // namespace

SceneRoot::~SceneRoot() { delete scene; }

CanvasNodes::CanvasNodes(QQuickItem *parent) : QQuickItem(parent), m_fades(std::make_shared<NodeFades>()) {
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setImplicitSize(MapCanvas::kSize, MapCanvas::kSize);
    m_fadesConnection = connect(m_fades.get(), &NodeFades::changed, this, &CanvasNodes::fadesChanged);
    m_labelTimer.setSingleShot(true);
    m_labelTimer.setInterval(kLabelWaitMs);
    connect(&m_labelTimer, &QTimer::timeout, this, [this] { update(); });
    m_fadeTimer.setInterval(kFadeTickMs);
    connect(&m_fadeTimer, &QTimer::timeout, this, [this] {
        // One frame more after the end, which draws the look the fade ends in.
        if (!m_fades->running(NodeFades::now()))
            m_fadeTimer.stop();
        emit hoverGlowChanged();
        update();
    });
}

CanvasNodes::~CanvasNodes() {
    // Labels still being drawn call back into this.
    if (m_labelPool) {
        m_labelPool->clear();
        m_labelPool->waitForDone();
    }
}


void CanvasNodes::releaseResources() {
    // The scene graph deletes the nodes, and the pictures with them.
    m_scene = nullptr;
    // m_scene is set again at the start of the next updatePaintNode(), before anything reads it,
    // and that frame has to build from nothing.
    m_fullRebuild = true;
}

NodeStyle CanvasNodes::style() const { return NodeStyle::of(m_dark, m_border, m_selected, m_source, m_text); }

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
                        // One row: it may only have moved (see moveChangedRows).
                        if (from.row() == to.row())
                            rowChanged(from.row(), touched(roles));
                        else
                            rebuildAll();
                    }),
            connect(nodes, &QAbstractItemModel::rowsInserted, this, all),
            connect(nodes, &QAbstractItemModel::rowsRemoved, this, all),
            connect(nodes, &QAbstractItemModel::modelReset, this, all),
            connect(e, &EditorController::selectionChanged, this,
                    [this] {
                        syncFades();
                        updateCursor();
                        rebuildAll();
                    }),
            connect(e, &EditorController::findChanged, this,
                    [this] {
                        syncFades();
                        rebuildAll();
                    }),
            connect(e, &EditorController::conflictsChanged, this,
                    [this] {
                        syncFades();
                        rebuildAll();
                    }),
        };
    }
    emit editorChanged();
    syncFades();
    rebuildAll();
}

// Links two items both ways and makes them share one fade state, so a hover or fade begun in one
// shows in the other. The fades are taken over before the call back into `p`, which then finds
// them equal and ends after storing its own partner.
void CanvasNodes::setPartner(CanvasNodes *p) {
    if (p == m_partner)
        return;
    m_partner = p;
    if (p && p->m_fades != m_fades) {
        // Without this the item would still react to the old fade object, which other items may go
        // on holding.
        disconnect(m_fadesConnection);
        m_fades = p->m_fades;
        m_fadesConnection = connect(m_fades.get(), &NodeFades::changed, this, &CanvasNodes::fadesChanged);
        if (p->partner() != this)
            p->setPartner(this);
        syncFades();
    }
    emit partnerChanged();
    rebuildAll();
}

// One-way sharing: this item shows the fades of `p` but doesn't become its partner, so neither
// takes part in the other's cursor handling.
void CanvasNodes::setFadesOf(CanvasNodes *p) {
    if (p == m_fadesOf)
        return;
    m_fadesOf = p;
    if (p && p->m_fades != m_fades) {
        disconnect(m_fadesConnection);
        m_fades = p->m_fades;
        m_fadesConnection = connect(m_fades.get(), &NodeFades::changed, this, &CanvasNodes::fadesChanged);
        syncFades();
    }
    emit partnerChanged();
    rebuildAll();
}

void CanvasNodes::syncFades() {
    if (!m_editor)
        return;
    m_fades->sync(selectedSet(m_editor), m_editor->linkFrom(), m_fades->hovered(), markedSet(m_editor));
    m_fades->setTarget(m_editor->linkTarget());
}

void CanvasNodes::fadesChanged() {
    emit hoverGlowChanged();
    update();
    // Frames while the fades run; the property follows them for whoever watches.
    if (m_fades->running(NodeFades::now()) && !m_fadeTimer.isActive())
        m_fadeTimer.start();
}

void CanvasNodes::rebuildAll() {
    m_fullRebuild = true;
    update();
}

void CanvasNodes::setZoom(qreal z) {
    // The negated test also turns away NaN. The zoom must be positive because it is divided by and
    // its logarithm taken.
    if (z == m_zoom || !(z > 0))
        return;
    m_zoom = z;
    emit zoomChanged();
    // The edges' fringe is one pixel at the zoom the geometry was built for;
    // within a fifth of it nothing needs building again.
    const double drift = std::abs(std::log2(z / m_geometryZoom));
    // Measured from the zoom the geometry was built for, not from the previous one, so many small
    // steps add up to a rebuild. A drift of 0.3 is a factor of about 1.23: built at zoom 1, the
    // geometry serves from about 0.81 to 1.23, unless a picture scale changes sooner.
    if (drift > 0.3 || labelScale(z) != labelScale(m_geometryZoom) || spriteScale(z) != spriteScale(m_geometryZoom))
        rebuildAll();
}

void CanvasNodes::setViewRect(const QRectF &r) {
    if (r == m_view)
        return;
    m_view = r;
    emit viewRectChanged();
    // Built for an area beyond the screen: small pans and zooms in build
    // nothing; an area far larger (a picture's, taken while the view moved)
    // is built down again, since what lies off screen still costs.
    const bool muchSmaller = r.width() * 2 < m_covered.width();
    // The covered area is 1.3 times the view it was built for. After a build for a view 1000 wide
    // it measures 1300, so a view narrower than 650 counts as much smaller and builds again even
    // though it lies inside.
    if (!m_covered.contains(r) || !m_labelled.contains(r) || muchSmaller)
        rebuildAll();
}

void CanvasNodes::setSplitId(const QString &id) {
    if (id == m_splitId)
        return;
    m_splitId = id;
    emit splitChanged();
    // The split decides which part a node belongs to, and so which item should show the cursor for
    // the hovered one.
    updateCursor();
    rebuildAll();
}

void CanvasNodes::setPart(Part p) {
    if (p == m_part)
        return;
    m_part = p;
    emit splitChanged();
    rebuildAll();
}

void CanvasNodes::setEditingId(const QString &id) {
    if (id == m_editingId)
        return;
    m_editingId = id;
    emit editingIdChanged();
    rebuildAll();
}

// Leaves the node out of the drawing only. range() and rowAt() don't look at this id, so it still
// takes presses and hover.
void CanvasNodes::setExceptId(const QString &id) {
    if (id == m_exceptId)
        return;
    m_exceptId = id;
    emit exceptIdChanged();
    rebuildAll();
}

std::pair<int, int> CanvasNodes::range(const Corvala &map) const {
    const int count = int(map.nodes.size());
    int split = -1;
    if (!m_splitId.isEmpty()) {
        // The editor's lookup, kept between changes, where it is this map's.
        if (m_editor && m_editor->map().get() == &map) {
            split = m_editor->rowOf(m_splitId);
        } else {
            for (int i = 0; i < count; ++i)
                if (map.nodes[i].id == m_splitId) {
                    split = i;
                    break;
                }
        }
    }
    if (m_part == UpToSplit)
        return {0, split < 0 ? count : split + 1};
    if (m_part == OnlySplit)
        return split < 0 ? std::pair(0, 0) : std::pair(split, split + 1);
    return {split < 0 ? count : split + 1, count};
}

bool CanvasNodes::inRange(const Corvala &map, int row) const {
    const auto [first, end] = range(map);
    return row >= first && row < end;
}

// 0 means that text is too small to read and is drawn as bars. Otherwise it is the first of 0.5,
// 1, 2 and 4 that isn't below the zoom, so pictures are shrunk rather than enlarged up to zoom 4:
// 1.3 gives 2, and 6 gives 4. The coarse steps keep label pictures valid over a range of zooms.
double CanvasNodes::labelScale(double zoom) {
    if (NodeStyle::kPixelSize * zoom < 4)
        return 0;
    double s = 0.5;
    while (s < zoom && s < 4)
        s *= 2;
    return s;
}

// 0 means that nodes are drawn as triangles. Below that limit the scale is halved while the result
// still isn't under the zoom: 0.3 stays at 0.5, 0.2 gives 0.25, and nothing goes below 1/32.
double CanvasNodes::spriteScale(double zoom) {
    if (!(zoom < kSpritesBelow))
        return 0;
    double s = kSpritesBelow;
    while (s / 2 >= zoom && s > 1.0 / 32)
        s /= 2;
    return s;
}

// Searches the whole map, not just this item's range, so that a node of the other part lying on
// top is found first. Callers that act on the row must check inRange() themselves.
int CanvasNodes::rowAt(const Corvala &map, QPointF p) {
    // The last node is drawn on top; the first box found from there wins the press.
    for (int i = int(map.nodes.size()) - 1; i >= 0; --i)
        if (boxOf(map.nodes[i]).contains(p))
            return i;
    return -1;
}

int CanvasNodes::rowAt(QPointF p) const {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    if (!map)
        return -1;
    // Asked at every pointer move, by each part: the boxes near the point only.
    const QPointF at = p - QPointF(MapCanvas::kCentre, MapCanvas::kCentre);
    const QList<int> near = m_editor->nodes()->rowsNear(QRectF(at, QSizeF(0, 0)));
    for (auto it = near.crbegin(); it != near.crend(); ++it)
        if (*it < map->nodes.size() && boxOf(map->nodes[*it]).contains(p))
            return *it;
    return -1;
}

QString CanvasNodes::nodeAt(const Corvala &map, QPointF p) {
    const int row = rowAt(map, p);
    return row < 0 ? QString() : map.nodes[row].id;
}

// A box gets the level one above the highest earlier box it meets, or 0 if it meets none. If B
// overlaps A and C overlaps only B, they get 0, 1 and 2, while a D standing apart shares level 0.
// Overlapping nodes so keep the map's order, and the rest can be batched together. The input must
// be in drawing order.
QList<int> CanvasNodes::levelsOf(const QList<QRectF> &reaches) {
    // Boxes are looked up in a grid of cells, so that each one meets only
    // the earlier boxes near it.
    constexpr double kCell = 256;
    constexpr int kMaxCells = 64; // a box wider than this many cells is looked up cell by cell no further
    QHash<quint64, QList<int>> cells;
    QList<int> levels(reaches.size(), 0);
    QList<int> wide; // boxes too wide for the grid
    const auto cellRange = [&](const QRectF &r, int *x0, int *y0, int *x1, int *y1) {
        *x0 = int(std::floor(std::clamp(r.left(), -1e7, 1e7) / kCell));
        *y0 = int(std::floor(std::clamp(r.top(), -1e7, 1e7) / kCell));
        *x1 = int(std::floor(std::clamp(r.right(), -1e7, 1e7) / kCell));
        *y1 = int(std::floor(std::clamp(r.bottom(), -1e7, 1e7) / kCell));
        // The limit is on the number of cells, 64 * 64 = 4096, so a long flat box may still use
        // the grid. The clamping above keeps far-off coordinates within what an int can hold.
        return qint64(*x1 - *x0 + 1) * (*y1 - *y0 + 1) <= kMaxCells * kMaxCells;
    };
    // Both halves go through quint32, so a negative y can't spill its sign bits over x.
    const auto key = [](int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); };
    QList<int> seen;
    for (int i = 0; i < reaches.size(); ++i) {
        const QRectF &r = reaches[i];
        int level = 0;
        int x0, y0, x1, y1;
        const bool gridded = cellRange(r, &x0, &y0, &x1, &y1);
        if (gridded) {
            // A box spanning several cells turns up more than once. Comparing levels first makes
            // that cheap: once it has raised the level, its own is too low to count again.
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    for (int j : cells.value(key(x, y)))
                        if (levels[j] >= level && reaches[j].intersects(r))
                            level = levels[j] + 1;
        } else {
            // A box outside the grid doesn't know its neighbours' cells, so it is held against
            // each earlier box directly.
            for (int j = 0; j < i; ++j)
                if (levels[j] >= level && reaches[j].intersects(r))
                    level = levels[j] + 1;
        }
        // Wide boxes are never entered in the cells, so boxes from the grid have to be tested
        // against them here.
        for (int j : std::as_const(wide))
            if (levels[j] >= level && reaches[j].intersects(r))
                level = levels[j] + 1;
        levels[i] = level;
        if (gridded) {
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    cells[key(x, y)].append(i);
        } else {
            wide.append(i);
        }
    }
    return levels;
}

QVariantMap CanvasNodes::labelInfo(const QString &id) const {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    if (!map)
        return {};
    for (const MapNode &n : map->nodes)
        if (n.id == id) {
            // Laid out afresh with the same area size labelFor() uses, so the answer matches the
            // drawn text and needs no frame to have been rendered. The line positions are relative
            // to the text area, not to the box.
            const NodeLabel l = NodeLabel::layout(n.text, NodeStyle::textArea(QRectF(0, 0, n.w, n.h)).size());
            QVariantList lines;
            QStringList texts;
            for (const auto &line : l.lines) {
                lines.append(QVariantMap{{QStringLiteral("text"), line.text},
                                         {QStringLiteral("x"), line.x},
                                         {QStringLiteral("top"), line.top},
                                         {QStringLiteral("width"), line.width}});
                texts.append(line.text);
            }
            return {{QStringLiteral("lines"), texts},
                    {QStringLiteral("placed"), lines},
                    {QStringLiteral("cut"), l.cut},
                    {QStringLiteral("hint"), l.hint}};
        }
    return {};
}

namespace {

struct DrawnLook {
    QColor border;
    double borderWidth;
};

// Source is mixed in after selected and so wins when both are at 1. The width follows `strong`,
// which is aimed at 1 for either state, so it doesn't dip when a node goes from selected to
// source.
DrawnLook drawnLook(const NodeStyle &style, const NodeFades::Look &look) {
    const QColor towardsSelected = mixed(style.border, style.selected, look.selected);
    return {mixed(towardsSelected, style.source, look.source),
            NodeStyle::kBorderWidth + (NodeStyle::kStrongBorderWidth - NodeStyle::kBorderWidth) * look.strong};
}

} // namespace

QVariantMap CanvasNodes::lookOf(const QString &id) const {
    const NodeFades::Look look = m_fades->lookOf(id, NodeFades::now());
    const DrawnLook drawn = drawnLook(style(), look);
    return {{QStringLiteral("borderWidth"), drawn.borderWidth},
            {QStringLiteral("borderColor"), drawn.border},
            {QStringLiteral("glow"), look.glow},
            {QStringLiteral("selectedGlow"), look.selectedGlow}};
}

bool CanvasNodes::contains(const QPointF &point) const {
    if (QQuickItem::contains(point))
        return true;
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    return map && rowAt(point) >= 0;
}

QSGTexture *CanvasNodes::shadowTexture(QColor colour, double blur, int radius, int *pad) {
    // The padding is three sigma rounded up, at least 1, so a sigma of 4 gives 12. It is worked
    // out on each call because a cached picture doesn't run SoftShadow::patch(), and callers need
    // it to place the patch.
    const double sigma = SoftShadow::sigmaFor(blur);
    *pad = std::max(1, int(std::ceil(sigma * 3)));
    // The picture depends on these three values and not on the box's size, so nodes of many sizes
    // share it. Entries stay for as long as the scene does.
    const QString key = QStringLiteral("%1/%2/%3").arg(colour.rgba(), 0, 16).arg(sigma).arg(radius);
    QSGTexture *&texture = m_scene->patches[key];
    if (!texture) {
        int p = 0;
        // No atlas is asked for here: appendPatch() uses coordinates from 0 to 1, which must span
        // this picture alone.
        texture = window()->createTextureFromImage(SoftShadow::patch(colour, sigma, radius, &p),
                                                   QQuickWindow::TextureHasAlphaChannel);
        texture->setFiltering(QSGTexture::Linear);
    }
    return texture;
}

CanvasNodes::Sprite *CanvasNodes::spriteFor(const MapNode &n, double scale, bool allowRender) {
    const QString key = QStringLiteral("s|%1|%2|%3|%4|%5").arg(n.w).arg(n.h).arg(scale).arg(m_look).arg(n.color);
    if (Picture *found = m_scene->pictures.value(key)) {
        found->used = m_scene->generation;
        return static_cast<Sprite *>(found);
    }
    if (!allowRender)
        return nullptr;
    QElapsedTimer drawing;
    drawing.start();
    const auto counted = qScopeGuard([&] { m_drawingNs += drawing.nsecsElapsed(); });
    // The same shadow, box and border the triangles make, painted.
    const NodeStyle st = style().tinted(n.color, m_dark);
    const QRectF box(0, 0, n.w, n.h);
    const double radius = NodeStyle::drawnRadius(n.w, n.h);
    const int r = patchRadius(box, 0);
    const double sigma = SoftShadow::sigmaFor(NodeStyle::kShadowBlur);
    int pad = 0;
    const QImage patch = SoftShadow::patch(st.shadow, sigma, r, &pad);
    const QRectF frame = box.adjusted(-pad, -pad, pad, pad + NodeStyle::kShadowDrop);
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
        const QRectF target = box.translated(0, NodeStyle::kShadowDrop).adjusted(-pad, -pad, pad, pad);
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
        fill.setColorAt(0, st.fillTop);
        fill.setColorAt(1, st.fillBottom);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        p.fillPath(shape, fill);
        // A border under a pixel wide is a pixel wide and as much fainter.
        const double width = NodeStyle::kBorderWidth;
        const double drawn = std::max(width, 1 / scale);
        QColor ink = st.border;
        ink.setAlphaF(float(ink.alphaF() * width / drawn));
        const double half = drawn / 2;
        QPainterPath edgePath;
        edgePath.addRoundedRect(box.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                                std::max(0.0, radius - half));
        p.strokePath(edgePath, QPen(ink, drawn));
    }
    auto *sprite = new Sprite;
    m_scene->pictures.insert(key, sprite);
    sprite->texture = window()->createTextureFromImage(
        image,
        QQuickWindow::CreateTextureOptions(QQuickWindow::TextureCanUseAtlas | QQuickWindow::TextureHasAlphaChannel));
    sprite->texture->setFiltering(QSGTexture::Linear);
    sprite->frame = frame;
    sprite->scale = scale;
    sprite->used = m_scene->generation;
    return sprite;
}

namespace {

// A label's picture at `scale`, and where its top left lies in the text
// area; null when it has no ink. The picture covers the lines' ink only, not
// the whole text area: on a software rasteriser every transparent pixel of it
// costs as much.
QImage labelPicture(const NodeLabel &layout, double scale, const NodeStyle &style, QPointF *origin) {
    QRectF ink;
    for (const NodeLabel::Line &line : layout.lines)
        ink |= QRectF(line.x - NodeLabel::kInkSlack, line.top, line.width + 2 * NodeLabel::kInkSlack,
                      NodeStyle::kLineHeight);
    ink = ink.intersected(
        QRectF(QPointF(-NodeLabel::kInkSlack, 0), layout.area + QSizeF(2 * NodeLabel::kInkSlack, 0)));
    ink = QRectF(QPointF(std::floor(ink.left()), std::floor(ink.top())),
                 QPointF(std::ceil(ink.right()), std::ceil(ink.bottom())));
    // One pixel of room around the text for its antialiased edges.
    const QSize size(int(std::ceil(ink.width() * scale)) + 2, int(std::ceil(ink.height() * scale)) + 2);
    if (ink.isEmpty() || size.width() <= 2 || size.height() <= 2)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.translate(1, 1);
        painter.scale(scale, scale);
        painter.translate(-ink.topLeft());
        layout.paint(painter, QPointF(0, 0), style);
    }
    *origin = ink.topLeft();
    return image;
}

} // namespace

namespace {

// What tells a label's picture apart: its text area, text, scale and look.
QString jobKey(const QString &key, double scale, int look) {
    return key + u'|' + QString::number(scale) + u'|' + QString::number(look);
}

} // namespace

CanvasNodes::LabelDrawn CanvasNodes::drawLabel(const LabelJob &job) {
    LabelDrawn out{job.key, job.scale, job.look, NodeLabel::layout(job.text, job.area), {}, {}};
    if (job.scale > 0)
        out.image = labelPicture(out.layout, job.scale, job.style, &out.origin);
    return out;
}

void CanvasNodes::takeArrived() {
    for (const LabelDrawn &d : std::as_const(m_arrived)) {
        auto *label = static_cast<Label *>(m_scene->pictures.value(d.key));
        if (!label) {
            label = new Label;
            m_scene->pictures.insert(d.key, label);
        }
        label->used = m_scene->generation;
        label->layout = d.layout;
        // A picture in an old look is of no use; one at another scale stands
        // in until its own arrives.
        if (d.scale > 0 && d.look == m_look) {
            delete label->texture;
            label->texture = nullptr;
            if (!d.image.isNull()) {
                label->texture = window()->createTextureFromImage(
                    d.image, QQuickWindow::CreateTextureOptions(QQuickWindow::TextureCanUseAtlas
                                                                | QQuickWindow::TextureHasAlphaChannel));
                label->texture->setFiltering(QSGTexture::Linear);
            }
            label->origin = d.origin;
            label->scale = d.scale;
            label->look = d.look;
        }
    }
    m_arrived.clear();
}

CanvasNodes::Label *CanvasNodes::labelFor(const MapNode &n, bool *waiting, bool ahead) {
    const QSizeF area = NodeStyle::textArea(QRectF(0, 0, n.w, n.h)).size();
    const QString key = QStringLiteral("t|%1|%2|%3").arg(area.width()).arg(area.height()).arg(n.text);
    auto *label = static_cast<Label *>(m_scene->pictures.value(key));
    const double scale = labelScale(m_geometryZoom);
    const auto missing = [&] { return !label || (scale > 0 && (label->scale != scale || label->look != m_look)); };
    if (missing() && m_part == OnlySplit) {
        // One node, over a picture of the rest: drawn now, in this frame.
        const LabelDrawn drawn = drawLabel({key, n.text, area, scale, m_look, style()});
        m_arrived.insert(key, drawn);
        takeArrived();
        label = static_cast<Label *>(m_scene->pictures.value(key));
    }
    if (label)
        label->used = m_scene->generation;
    if (missing()) {
        // Laid out and drawn on the worker: the frame goes on without it,
        // with the picture it has meanwhile.
        *waiting = true;
        const QString job = jobKey(key, scale, m_look);
        const auto sent = m_inFlight.find(job);
        if (sent == m_inFlight.end()) {
            m_inFlight.insert(job, !ahead);
            m_asked.append({key, n.text, area, scale, m_look, style()});
        } else if (!ahead) {
            *sent = true;
        }
    }
    return label;
}

void CanvasNodes::askLabels() {
    if (m_asked.isEmpty())
        return;
    if (!m_labelPool) {
        // One thread, so that the labels on screen, asked for first, come first.
        m_labelPool = std::make_unique<QThreadPool>();
        m_labelPool->setMaxThreadCount(1);
    }
    m_labelPool->start([this, jobs = std::exchange(m_asked, {})] {
        // Sent back a few milliseconds' worth at a time.
        QList<LabelDrawn> done;
        QElapsedTimer chunk;
        chunk.start();
        for (qsizetype i = 0; i < jobs.size(); ++i) {
            done.append(drawLabel(jobs[i]));
            if (chunk.elapsed() >= 8 || i + 1 == jobs.size()) {
                QMetaObject::invokeMethod(
                    this, [this, done = std::exchange(done, {})] { labelsArrived(done); }, Qt::QueuedConnection);
                chunk.restart();
            }
        }
    });
}

void CanvasNodes::labelsArrived(const QList<LabelDrawn> &drawn) {
    bool needed = false;
    for (const LabelDrawn &d : drawn) {
        needed |= m_inFlight.take(jobKey(d.key, d.scale, d.look));
        m_arrived.insert(d.key, d);
    }
    // Labels drawn ahead wait for the build that needs them: no frame.
    if (!needed)
        return;
    m_fullRebuild = true;
    if (!m_behindPicture)
        update();
    const bool pending = labelsPending() || m_spritesWaiting;
    if (pending != m_pending) {
        m_pending = pending;
        emit pendingChanged();
    }
}

bool CanvasNodes::labelsPending() const {
    return std::any_of(m_inFlight.cbegin(), m_inFlight.cend(), [](bool needed) { return needed; });
}

void CanvasNodes::takeLabels() {
    if (!m_arrived.isEmpty()) {
        m_fullRebuild = true;
        update();
    }
}

void CanvasNodes::setBehindPicture(bool on) {
    if (on == m_behindPicture)
        return;
    m_behindPicture = on;
    emit behindPictureChanged();
    if (!on)
        takeLabels();
}

void CanvasNodes::setHoverPaused(bool on) {
    if (on == m_hoverPaused)
        return;
    if (on)
        m_hoverWanted = m_fades->hovered();
    m_hoverPaused = on;
    emit hoverPausedChanged();
    if (!on)
        setHovered(m_hoverWanted);
}

namespace {

// Text under about 4 px: each line as a bar of its length, within the text area.
void appendBars(QList<CP> &vertices, QList<quint32> &indices, const NodeLabel &label, QPointF textAt,
                const NodeStyle &style) {
    // Hint text stays fainter than real text in this form too.
    const QColor ink = withAlpha(style.text, label.hint ? 0.12 : 0.4);
    // A bar starts 0.3 of a line step below the line's top and is 0.4 of a step high: with a step
    // of 20 it runs from 6 to 14, which leaves gaps between the lines.
    const double step = NodeStyle::lineStep();
    const QRectF area(textAt, label.area);
    for (const NodeLabel::Line &line : label.lines) {
        const QRectF bar =
            QRectF(textAt + QPointF(line.x, line.top + step * 0.3), QSizeF(line.width, step * 0.4)).intersected(area);
        if (bar.isEmpty())
            continue;
        const quint32 base = quint32(vertices.size());
        for (QPointF p : {bar.topLeft(), bar.topRight(), bar.bottomRight(), bar.bottomLeft()}) {
            CP v;
            setColoured(v, p, ink);
            vertices.append(v);
        }
        indices.append({base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

} // namespace

// Tells whether a moved node can keep its level: each neighbour it now touches must lie on a lower
// level if its row is earlier, and on a higher one if later. Moving row 3 on level 0 over row 1 on
// level 0 fails, since their drawing order would be lost.
bool CanvasNodes::levelsStillHold(const Corvala &map, int row) const {
    const Scene &s = *m_scene;
    const auto placed = s.placed.constFind(row);
    if (placed == s.placed.cend())
        return false;
    const double grow = placed->special ? NodeStyle::reach() : NodeStyle::shadowReach();
    const QRectF reach = boxOf(map.nodes[row]).adjusted(-grow, -grow, grow, grow);
    for (auto it = s.placed.cbegin(); it != s.placed.cend(); ++it) {
        if (it.key() == row || !it->reach.intersects(reach))
            continue;
        if (it.key() < row ? it->level >= placed->level : it->level <= placed->level)
            return false;
    }
    return true;
}

void CanvasNodes::buildSpecial(const Corvala &map, qint64 now) {
    Scene &s = *m_scene;
    m_specialFinal = !m_fades->running(now);
    const NodeStyle st = style();
    const double pixel = 1.0 / m_geometryZoom;
    const bool bars = labelScale(m_geometryZoom) == 0;
    struct Glow {
        QSGTexture *texture;
        QList<TP> vertices;
        QList<quint32> indices;
        double opacity;
    };
    struct Built {
        QList<CP> vertices;
        QList<quint32> indices;
        QList<Glow> glows;
    };
    QList<Built> built(s.levels.size());
    for (auto it = s.placed.cbegin(); it != s.placed.cend(); ++it) {
        if (!it->special || it.key() >= map.nodes.size() || it->level >= built.size())
            continue;
        const MapNode &n = map.nodes[it.key()];
        Built &b = built[it->level];
        const NodeFades::Look look = m_fades->lookOf(n.id, now);
        const NodeStyle nst = st.tinted(n.color, m_dark);
        const DrawnLook drawn = drawnLook(nst, look);
        const QRectF box = boxOf(n);
        // The glows first, in the border's colour: one picture per colour,
        // their mix the fade between colours.
        const double towardsSource = look.source, towardsSelected = look.selected * (1 - look.source);
        const std::pair<QColor, double> colours[3] = {{nst.border, 1 - towardsSelected - towardsSource},
                                                      {st.selected, towardsSelected},
                                                      {st.source, towardsSource}};
        for (const auto &[blur, opacity] : {std::pair(NodeStyle::kGlowBlur, look.glow),
                                            std::pair(NodeStyle::kSelectedGlowBlur, look.selectedGlow)}) {
            if (opacity <= 0)
                continue;
            const int radius = patchRadius(box, NodeStyle::kGlowSpread);
            for (const auto &[colour, weight] : colours) {
                if (weight <= 1e-6)
                    continue;
                int pad = 0;
                Glow g{shadowTexture(withAlpha(colour, NodeStyle::kGlowAlpha), blur, radius, &pad), {}, {},
                       std::min(1.0, opacity * weight)};
                appendPatch(g.vertices, g.indices, box, pad + NodeStyle::kGlowSpread, pad + radius);
                b.glows.append(std::move(g));
            }
        }
        BoxLook boxLook;
        boxLook.topLeft = nst.fillTop;
        boxLook.bottomRight = nst.fillBottom;
        boxLook.border = drawn.border;
        boxLook.borderWidth = drawn.borderWidth;
        boxLook.radius = NodeStyle::radius(n.h);
        appendBox(b.vertices, b.indices, box, boxLook, pixel);
        if (bars && n.id != m_editingId)
            appendBars(b.vertices, b.indices, NodeLabel::layout(n.text, NodeStyle::textArea(box).size()),
                       NodeStyle::textArea(box).topLeft(), st);
    }
    for (int i = 0; i < s.levels.size(); ++i) {
        Level &level = *s.levels[i];
        Built &b = built[i];
        fill(level.special, b.vertices, b.indices);
        // The glow nodes are kept from build to build while their number stays.
        while (level.glowSlots.size() > b.glows.size())
            delete level.glowSlots.takeLast();
        for (int g = 0; g < b.glows.size(); ++g) {
            const Glow &glow = b.glows[g];
            if (g == level.glowSlots.size()) {
                auto *fade = new QSGOpacityNode;
                QSGGeometryNode *node = texturedNode(glow.texture);
                fill(node, glow.vertices, glow.indices);
                fade->appendChildNode(node);
                fade->setOpacity(glow.opacity);
                level.glows->appendChildNode(fade);
                level.glowSlots.append(fade);
                continue;
            }
            QSGOpacityNode *fade = level.glowSlots[g];
            auto *node = static_cast<QSGGeometryNode *>(fade->firstChild());
            auto *material = static_cast<QSGTextureMaterial *>(node->material());
            if (material->texture() != glow.texture) {
                material->setTexture(glow.texture);
                node->markDirty(QSGNode::DirtyMaterial);
            }
            fill(node, glow.vertices, glow.indices);
            fade->setOpacity(glow.opacity);
        }
    }
}

int CanvasNodes::touched(const QList<int> &roles) {
    // No roles named: everything may have changed.
    if (roles.isEmpty())
        return Position | Size | Other;
    int out = 0;
    for (const int role : roles)
        switch (role) {
        case NodeListModel::XRole:
        case NodeListModel::YRole: out |= Position; break;
        case NodeListModel::WidthRole:
        case NodeListModel::HeightRole: out |= Size; break;
        default: out |= Other;
        }
    return out;
}

void CanvasNodes::rowChanged(int row, int what) {
    m_changedRows[row] |= what;
    update();
}

bool CanvasNodes::moveChangedRows(const Corvala &map, bool *specialMoved) {
    // Nodes moved: their vertices move with them, when nothing else changed
    // and each still lies above the nodes before it and below those after.
    Scene &s = *m_scene;
    QSet<QSGGeometryNode *> touchedNodes;
    for (auto it = m_changedRows.cbegin(); it != m_changedRows.cend(); ++it) {
        const int row = it.key();
        if ((it.value() & Other) || row < 0 || row >= map.nodes.size())
            return false;
        const MapNode &n = map.nodes[row];
        const QRectF box = boxOf(n);
        const auto placed = s.placed.find(row);
        if (placed == s.placed.end()) {
            // Not drawn: it stays so unless it comes near the screen.
            if (n.id != m_exceptId && inRange(map, row) && box.adjusted(-40, -40, 40, 40).intersects(m_covered))
                return false;
            continue;
        }
        if (placed->box.size() != box.size() || !levelsStillHold(map, row))
            return false;
        const QPointF d = box.topLeft() - placed->box.topLeft();
        placed->box = box;
        placed->reach.translate(d);
        *specialMoved |= placed->special;
        Level &level = *s.levels[placed->level];
        CP *v = level.boxes->geometry()->vertexDataAsColoredPoint2D() + placed->boxFirst;
        for (int i = 0; i < placed->boxCount; ++i, ++v)
            v->set(float(v->x + d.x()), float(v->y + d.y()), v->r, v->g, v->b, v->a);
        touchedNodes.insert(level.boxes);
        v = level.fills->geometry()->vertexDataAsColoredPoint2D() + placed->fillFirst;
        for (int i = 0; i < placed->fillCount; ++i, ++v)
            v->set(float(v->x + d.x()), float(v->y + d.y()), v->r, v->g, v->b, v->a);
        touchedNodes.insert(level.fills);
        if (QSGGeometryNode *shadow = level.shadowNodes.value(placed->shadowKey)) {
            TP *t = shadow->geometry()->vertexDataAsTexturedPoint2D() + placed->shadowFirst;
            for (int i = 0; i < 16; ++i, ++t)
                t->set(float(t->x + d.x()), float(t->y + d.y()), t->tx, t->ty);
            touchedNodes.insert(shadow);
        }
        if (placed->label >= 0 && placed->label < level.labelNodes.size())
            level.labelNodes[placed->label]->setRect(level.labelNodes[placed->label]->rect().translated(d));
        if (placed->sprite >= 0 && placed->sprite < level.spriteNodes.size())
            level.spriteNodes[placed->sprite]->setRect(level.spriteNodes[placed->sprite]->rect().translated(d));
    }
    for (QSGGeometryNode *node : std::as_const(touchedNodes))
        node->markDirty(QSGNode::DirtyGeometry);
    return true;
}

void CanvasNodes::beginBuild(const QSet<QString> &special) {
    m_fullRebuild = false;
    m_specialBuilt = special;
    m_scene->placed.clear();
    coverView();
    ++m_scene->generation;
}

void CanvasNodes::coverView() {
    m_geometryZoom = m_zoom;
    // A little beyond the screen, so that small pans build nothing new; not
    // more: what lies off screen still costs the rasteriser its triangles.
    // Behind a picture nothing beyond it shows.
    const double reach = m_behindPicture ? 0 : 0.15;
    m_covered = m_view.adjusted(-m_view.width() * reach, -m_view.height() * reach, m_view.width() * reach,
                                m_view.height() * reach);
    // Labels are a draw each: only those near the screen get one.
    const double labelReach = m_behindPicture ? 0 : 0.2;
    m_labelled = m_view.adjusted(-m_view.width() * labelReach, -m_view.height() * labelReach,
                                 m_view.width() * labelReach, m_view.height() * labelReach);
}

CanvasNodes::Nearby CanvasNodes::nearbyRows(const Corvala *map, const QSet<QString> &special) const {
    Nearby out;
    if (!map)
        return out;
    const auto [first, end] = range(*map);
    // Those near the area only, found in the node list's index.
    const QRectF near = m_covered.adjusted(-40, -40, 40, 40).translated(-MapCanvas::kCentre, -MapCanvas::kCentre);
    QList<int> candidates;
    if (m_editor && m_editor->map().get() == map) {
        candidates = m_editor->nodes()->rowsNear(near);
    } else {
        candidates.resize(end - first);
        std::iota(candidates.begin(), candidates.end(), first);
    }
    for (const int row : candidates) {
        if (row < first || row >= end)
            continue;
        const MapNode &n = map->nodes[row];
        const QRectF box = boxOf(n);
        if (n.id == m_exceptId || !box.adjusted(-40, -40, 40, 40).intersects(m_covered))
            continue;
        const double grow = special.contains(n.id) ? NodeStyle::reach() : NodeStyle::shadowReach();
        out.rows.append(row);
        out.reaches.append(box.adjusted(-grow, -grow, grow, grow));
    }
    out.levels = levelsOf(out.reaches);
    for (int l : std::as_const(out.levels))
        out.levelCount = std::max(out.levelCount, l + 1);
    return out;
}

void CanvasNodes::setLevelCount(int count) {
    Scene &s = *m_scene;
    while (s.levels.size() < count) {
        s.levels.append(new Level);
        s.root->appendChildNode(s.levels.last()->root);
    }
    while (s.levels.size() > count) {
        Level *level = s.levels.takeLast();
        s.root->removeChildNode(level->root);
        delete level->root; // and every node under it
        level->root = nullptr;
        delete level;
    }
}

// What a full build puts into one level's nodes.
struct CanvasNodes::LevelBuild {
    QList<CP> boxVertices;
    QList<quint32> boxIndices;
    OpaqueTriangles fills;
    QHash<QString, std::pair<QList<TP>, QList<quint32>>> shadows;
    QHash<QString, QSGTexture *> shadowTextures;
    int labels = 0, sprites = 0;
};

namespace {

// The picture nodes are kept from build to build; a new one gets its
// texture before it joins the tree (a renderer may look at it then).
void placePicture(QList<QSGSimpleTextureNode *> &nodes, QSGNode *parent, int i, QSGTexture *texture,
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
}

} // namespace

void CanvasNodes::buildNode(const MapNode &n, Placed &placed, LevelBuild &b, bool *waiting) {
    const NodeStyle st = style().tinted(n.color, m_dark);
    const QRectF box = placed.box;
    Level &level = *m_scene->levels[placed.level];
    placed.boxFirst = int(b.boxVertices.size());
    placed.fillFirst = int(b.fills.vertices.size());
    bool sprited = false;
    const double spriteAt = spriteScale(m_geometryZoom);
    if (spriteAt > 0 && !placed.special) {
        if (Sprite *sp = spriteFor(n, spriteAt, m_drawingNs < kRenderBudgetNs)) {
            const double px = 1 / sp->scale;
            const QSize size = sp->texture->textureSize();
            placed.sprite = b.sprites;
            placePicture(level.spriteNodes, level.sprites, b.sprites++, sp->texture,
                         QRectF(box.topLeft() + sp->frame.topLeft() - QPointF(px, px), QSizeF(size) * px));
            sprited = true;
        } else {
            // Its picture in a later frame; boxes stand in meanwhile.
            m_spritesWaiting = true;
            *waiting = true;
        }
    }
    if (!sprited) {
        // The drop shadow below the box.
        const int r = patchRadius(box, 0);
        int pad = 0;
        QSGTexture *t = shadowTexture(st.shadow, NodeStyle::kShadowBlur, r, &pad);
        const QString key = QString::number(quintptr(t));
        b.shadowTextures.insert(key, t);
        auto &[v, i] = b.shadows[key];
        placed.shadowKey = key;
        placed.shadowFirst = int(v.size());
        appendPatch(v, i, box.translated(0, NodeStyle::kShadowDrop), pad, pad + r);
        if (!placed.special) {
            BoxLook look;
            look.topLeft = st.fillTop;
            look.bottomRight = st.fillBottom;
            look.border = st.border;
            look.borderWidth = NodeStyle::kBorderWidth;
            look.radius = NodeStyle::radius(n.h);
            appendBox(b.boxVertices, b.boxIndices, box, look, 1.0 / m_geometryZoom, &b.fills);
        }
    }
    placed.fillCount = int(b.fills.vertices.size()) - placed.fillFirst;
    placed.boxCount = int(b.boxVertices.size()) - placed.boxFirst;

    // The text, unless its field shows it.
    if (n.id == m_editingId || !box.intersects(m_labelled))
        return;
    Label *label = labelFor(n, waiting);
    if (!label)
        return;
    const QPointF textAt = NodeStyle::textArea(box).topLeft();
    if (labelScale(m_geometryZoom) > 0) {
        if (!label->texture)
            return;
        // Until its picture at this scale is drawn, the one it has stands in.
        const double ls = label->scale;
        const QSize size = label->texture->textureSize();
        placed.label = b.labels;
        placePicture(level.labelNodes, level.labels, b.labels++, label->texture,
                     QRectF(textAt + label->origin - QPointF(1 / ls, 1 / ls), QSizeF(size) / ls));
    } else if (!placed.special) {
        appendBars(b.boxVertices, b.boxIndices, label->layout, textAt, st);
        placed.boxCount = int(b.boxVertices.size()) - placed.boxFirst;
    }
}

void CanvasNodes::commitLevels(const QList<LevelBuild> &builds) {
    for (int l = 0; l < builds.size(); ++l) {
        Level &level = *m_scene->levels[l];
        const LevelBuild &b = builds[l];
        deleteChildren(level.shadows);
        level.shadowNodes.clear();
        for (auto it = b.shadows.cbegin(); it != b.shadows.cend(); ++it) {
            QSGGeometryNode *node = texturedNode(b.shadowTextures.value(it.key()));
            fill(node, it->first, it->second);
            level.shadows->appendChildNode(node);
            level.shadowNodes.insert(it.key(), node);
        }
        fill(level.fills, b.fills.vertices, b.fills.indices);
        fill(level.boxes, b.boxVertices, b.boxIndices);
        // Picture nodes beyond those used go.
        while (level.spriteNodes.size() > b.sprites)
            delete level.spriteNodes.takeLast();
        while (level.labelNodes.size() > b.labels)
            delete level.labelNodes.takeLast();
    }
}

void CanvasNodes::prefetchLabels(const Corvala *map) {
    // At rest, the labels of the ring around the screen that the picture of
    // a pan or a drag takes in (EditorCanvas's margin) are drawn ahead, so
    // that the gesture's first picture has them.
    if (!map || m_behindPicture || m_part == OnlySplit || m_view.isEmpty() || labelScale(m_geometryZoom) == 0)
        return;
    const double margin = 0.4;
    const QRectF ring = m_view.adjusted(-m_view.width() * margin, -m_view.height() * margin,
                                        m_view.width() * margin, m_view.height() * margin);
    bool waiting = false;
    const auto [first, end] = range(*map);
    for (int row = first; row < end; ++row) {
        const MapNode &n = map->nodes[row];
        const QRectF box = boxOf(n);
        if (box.intersects(ring) && !box.intersects(m_labelled) && n.id != m_editingId)
            labelFor(n, &waiting, true);
    }
}

void CanvasNodes::buildAll(const MapPtr &map, const QSet<QString> &special, qint64 now) {
    beginBuild(special);
    // The budget is for drawing pictures of whole nodes alone (labels are
    // drawn on the worker): counted against the whole build, the last ones
    // found it spent every time and waited for ever.
    m_drawingNs = 0;
    m_spritesWaiting = false;
    takeArrived();
    bool waiting = false;

    const Nearby nearby = nearbyRows(map.get(), special);
    setLevelCount(nearby.levelCount);
    QList<LevelBuild> builds(nearby.levelCount);
    if (map) {
        // The labels on screen are asked for first, then those around it.
        for (int row : nearby.rows) {
            const MapNode &n = map->nodes[row];
            if (n.id != m_editingId && boxOf(n).intersects(m_view))
                labelFor(n, &waiting);
        }
        for (int k = 0; k < nearby.rows.size(); ++k) {
            const int row = nearby.rows[k];
            const MapNode &n = map->nodes[row];
            Placed &placed = m_scene->placed[row];
            placed.box = boxOf(n);
            placed.reach = nearby.reaches[k];
            placed.level = nearby.levels[k];
            placed.special = special.contains(n.id);
            buildNode(n, placed, builds[placed.level], &waiting);
        }
    }
    commitLevels(builds);
    buildSpecial(map ? *map : Corvala(), now);
    m_scene->trimPictures();
    prefetchLabels(map.get());
    askLabels();
    reportBuild(int(nearby.rows.size()), nearby.levelCount, waiting);
}

void CanvasNodes::reportBuild(int drawn, int levelCount, bool waiting) {
    if (m_drawn != drawn || m_levelCount != levelCount) {
        m_drawn = drawn;
        m_levelCount = levelCount;
        QMetaObject::invokeMethod(this, &CanvasNodes::drawnChanged, Qt::QueuedConnection);
    }
    if (m_spritesWaiting) {
        // The rest of the pictures of whole nodes in the next frames: in
        // those that a change brings anyway, or in one of their own once none
        // has come for a while. (Labels come from the worker.)
        m_fullRebuild = true;
        QMetaObject::invokeMethod(
            this,
            [this] { m_labelTimer.start(); },
            Qt::QueuedConnection);
    }
    if (waiting != m_pending)
        QMetaObject::invokeMethod(
            this,
            [this] {
                const bool pending = labelsPending() || m_spritesWaiting;
                if (pending != m_pending) {
                    m_pending = pending;
                    emit pendingChanged();
                }
            },
            Qt::QueuedConnection);
}

QSGNode *CanvasNodes::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    if (paintsWithPainter(this))
        return paintedNode(old);
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    auto *root = static_cast<SceneRoot *>(old);
    if (!root) {
        // A first frame, or the scene graph dropped the last tree.
        root = new SceneRoot;
        root->scene = new Scene;
        root->scene->root = root;
        m_fullRebuild = true;
    }
    m_scene = root->scene;
    const qint64 now = NodeFades::now();
    const QSet<QString> special = m_fades->special(now);
    // A node that gains or loses a look of its own reaches further or less
    // far, and is drawn apart from the batches or in them again.
    if (special != m_specialBuilt)
        m_fullRebuild = true;
    bool specialMoved = false;
    if (!m_fullRebuild && map && !m_changedRows.isEmpty())
        m_fullRebuild = !moveChangedRows(*map, &specialMoved);
    m_changedRows.clear();
    if (m_fullRebuild) {
        buildAll(map, special, now);
        return root;
    }
    // Each frame while a fade runs, and once more after its end, however
    // late that frame comes.
    if (map && (specialMoved || !m_specialFinal))
        buildSpecial(*map, now);
    return root;
}

// ---- input ----

void CanvasNodes::mousePressEvent(QMouseEvent *event) {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    const int row = map ? rowAt(event->position()) : -1;
    // A node of the other part, or the selected node's own view, takes it.
    if (row < 0 || !inRange(*map, row) || m_part == OnlySplit) {
        m_pressedId.clear();
        event->ignore();
        return;
    }
    m_pressedId = map->nodes[row].id;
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
        // Opens a gesture that the release or the loss of the grab must close. It starts with the
        // first real movement, so a plain tap opens none.
        m_editor->beginGesture();
        emit draggedIdChanged();
    }
    // m_lastPos isn't moved while the threshold holds, so the first step contains the whole way
    // from the press and the node doesn't lag behind the pointer.
    const QPointF d = pos - m_lastPos;
    m_lastPos = pos;
    m_editor->moveNode(m_pressedId, d.x(), d.y());
}

void CanvasNodes::mouseReleaseEvent(QMouseEvent *event) {
    // Copied out first, because the press state is reset before the signals and editor calls
    // below, which may lead back into this item.
    const QString id = m_pressedId;
    const bool tapped = !id.isEmpty() && !m_dragging && m_editor;
    const bool dragged = m_dragging;
    // The drag is one step of the editor's undo history.
    if (m_dragging && m_editor)
        m_editor->endGesture();
    m_pressedId.clear();
    m_dragging = false;
    if (dragged)
        emit draggedIdChanged();
    if (!tapped)
        return;
    const MapPtr map = m_editor->map();
    QRectF box;
    for (const MapNode &n : map->nodes)
        if (n.id == id) {
            box = boxOf(n);
            break;
        }
    // With Shift or Control the tap only changes the selection and never opens the text for
    // editing.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        m_editor->toggleNode(id);
        return;
    }
    // Read before tapNode(), so that a tap made while linking doesn't start an edit, whatever
    // state the editor is in afterwards.
    const bool linking = m_editor->linking();
    m_editor->tapNode(id);
    // A tap on the text, not on the margin around it, also edits.
    if (!linking && NodeStyle::textArea(box).contains(event->position()))
        emit editRequested(id, event->position() - box.topLeft());
}

// The grab can be taken away in the middle of a drag, and no release follows then. The gesture is
// closed here as well, but the press doesn't count as a tap.
void CanvasNodes::mouseUngrabEvent() {
    const bool dragged = m_dragging;
    if (m_dragging && m_editor)
        m_editor->endGesture();
    m_pressedId.clear();
    m_dragging = false;
    if (dragged)
        emit draggedIdChanged();
}

void CanvasNodes::hoverEnterEvent(QHoverEvent *event) { hoverMoveEvent(event); }

void CanvasNodes::hoverMoveEvent(QHoverEvent *event) {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    const int row = map ? rowAt(event->position()) : -1;
    setHovered(row >= 0 ? map->nodes[row].id : QString());
    event->ignore();
}

void CanvasNodes::hoverLeaveEvent(QHoverEvent *) { setHovered({}); }

QString CanvasNodes::hoveredId() const { return m_fades->hovered(); }

// The value at this moment, taken from the clock; the fade timer announces its changes while a
// fade runs.
qreal CanvasNodes::hoverGlow() const {
    const QString id = m_fades->hovered();
    return id.isEmpty() ? 0 : m_fades->lookOf(id, NodeFades::now()).glow;
}

void CanvasNodes::setHovered(const QString &id) {
    if (m_hoverPaused) {
        m_hoverWanted = id;
        return;
    }
    if (id == m_fades->hovered())
        return;
    m_fades->sync(selectedSet(m_editor), m_editor ? m_editor->linkFrom() : QString(), id, markedSet(m_editor));
    updateCursor();
    if (m_partner)
        m_partner->updateCursor();
}

void CanvasNodes::updateCursor() {
    // Over a node of this part: the move or link cursor; else whatever lies below.
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    const QString id = m_fades->hovered();
    const int row = map && !id.isEmpty() ? m_editor->rowOf(id) : -1;
    m_cursorSet = row >= 0 && inRange(*map, row);
    if (m_cursorSet)
        setCursor(m_editor->linking() ? Qt::PointingHandCursor : Qt::SizeAllCursor);
    else
        unsetCursor();
    emit hoveredIdChanged();
}

// Reports one shape for the pair: this item's own, else the partner's if that has set one, else
// the arrow.
int CanvasNodes::cursorShape() const {
    if (m_cursorSet)
        return int(cursor().shape());
    return m_partner && m_partner->m_cursorSet ? int(m_partner->cursor().shape()) : int(Qt::ArrowCursor);
}

// ---- the software renderer ----

namespace {

// A node as painted: glows, drop shadow, box, and its text as a picture or as bars.
struct PaintedPatch {
    QImage image;
    QRectF target;
    double edge = 0;
    double opacity = 1;
};
struct PaintedBox {
    QRectF reach;
    QRectF box;
    BoxLook look;
    QList<PaintedPatch> patches; // glows, then the drop shadow
    QImage label;
    QRectF labelRect;
    QList<QRectF> bars;
    QColor barInk;
};

} // namespace

QImage CanvasNodes::paintedPatch(const QColor &colour, double blur, int radius, int *pad) {
    const double sigma = SoftShadow::sigmaFor(blur);
    *pad = std::max(1, int(std::ceil(sigma * 3)));
    const QString key = QStringLiteral("%1/%2/%3").arg(colour.rgba(), 0, 16).arg(sigma).arg(radius);
    QImage &image = m_paintedPatches[key];
    if (image.isNull()) {
        int p = 0;
        image = SoftShadow::patch(colour, sigma, radius, &p);
    }
    return image;
}

QSGNode *CanvasNodes::paintedNode(QSGNode *old) {
    auto *node = old && old->type() == QSGNode::RenderNodeType ? static_cast<PaintedNode *>(old) : nullptr;
    const QRectF all(0, 0, width(), height());
    if (!node)
        node = new PaintedNode(window(), all);
    m_fullRebuild = false;
    m_changedRows.clear();
    coverView();
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    const qint64 now = NodeFades::now();
    const QSet<QString> special = m_fades->special(now);
    m_specialBuilt = special;
    m_specialFinal = !m_fades->running(now);
    const NodeStyle plain = style();
    const double pixel = 1.0 / m_geometryZoom;
    const double scale = labelScale(m_geometryZoom);
    QList<PaintedBox> boxes;
    QSet<QString> labelsUsed;
    if (map) {
        const auto [first, end] = range(*map);
        // Those near the view only, from the node list's index.
        QList<int> rows;
        if (m_view.isEmpty()) {
            rows.resize(end - first);
            std::iota(rows.begin(), rows.end(), first);
        } else {
            const double grow = NodeStyle::reach() + 1;
            rows = m_editor->nodes()->rowsNear(m_covered.adjusted(-grow, -grow, grow, grow)
                                                   .translated(-MapCanvas::kCentre, -MapCanvas::kCentre));
        }
        for (const int row : std::as_const(rows)) {
            if (row < first || row >= end)
                continue;
            const MapNode &n = map->nodes[row];
            const QRectF box = boxOf(n);
            const bool isSpecial = special.contains(n.id);
            const double grow = isSpecial ? NodeStyle::reach() : NodeStyle::shadowReach();
            const QRectF reach = box.adjusted(-grow, -grow, grow, grow);
            if (n.id == m_exceptId || (!m_view.isEmpty() && !reach.intersects(m_covered)))
                continue;
            const NodeStyle st = plain.tinted(n.color, m_dark);
            PaintedBox b;
            b.reach = reach;
            b.box = box;
            b.look.topLeft = st.fillTop;
            b.look.bottomRight = st.fillBottom;
            b.look.border = st.border;
            b.look.borderWidth = NodeStyle::kBorderWidth;
            b.look.radius = NodeStyle::radius(n.h);
            if (isSpecial) {
                // As the triangles have it: the glows in the border's colours, mixed as the fade goes.
                const NodeFades::Look look = m_fades->lookOf(n.id, now);
                const DrawnLook drawn = drawnLook(st, look);
                b.look.border = drawn.border;
                b.look.borderWidth = drawn.borderWidth;
                const double towardsSource = look.source, towardsSelected = look.selected * (1 - look.source);
                const std::pair<QColor, double> colours[3] = {{st.border, 1 - towardsSelected - towardsSource},
                                                              {plain.selected, towardsSelected},
                                                              {plain.source, towardsSource}};
                for (const auto &[blur, opacity] : {std::pair(NodeStyle::kGlowBlur, look.glow),
                                                    std::pair(NodeStyle::kSelectedGlowBlur, look.selectedGlow)}) {
                    if (opacity <= 0)
                        continue;
                    const int radius = patchRadius(box, NodeStyle::kGlowSpread);
                    for (const auto &[colour, weight] : colours) {
                        if (weight <= 1e-6)
                            continue;
                        int pad = 0;
                        const QImage patch = paintedPatch(withAlpha(colour, NodeStyle::kGlowAlpha), blur, radius, &pad);
                        const double spread = pad + NodeStyle::kGlowSpread;
                        b.patches.append({patch, box.adjusted(-spread, -spread, spread, spread), double(pad + radius),
                                          std::min(1.0, opacity * weight)});
                    }
                }
            }
            const int r = patchRadius(box, 0);
            int pad = 0;
            const QImage shadow = paintedPatch(st.shadow, NodeStyle::kShadowBlur, r, &pad);
            b.patches.append({shadow, box.translated(0, NodeStyle::kShadowDrop).adjusted(-pad, -pad, pad, pad),
                              double(pad + r), 1});
            if (n.id != m_editingId && box.intersects(m_labelled)) {
                const QRectF area = NodeStyle::textArea(box);
                if (scale > 0) {
                    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                            .arg(area.width())
                                            .arg(area.height())
                                            .arg(scale)
                                            .arg(m_look)
                                            .arg(n.text);
                    auto it = m_paintedLabels.find(key);
                    if (it == m_paintedLabels.end()) {
                        QPointF origin;
                        QImage image = labelPicture(NodeLabel::layout(n.text, area.size()), scale, plain, &origin);
                        it = m_paintedLabels.insert(key, {image, origin});
                    }
                    labelsUsed.insert(key);
                    if (!it->first.isNull()) {
                        b.label = it->first;
                        b.labelRect = QRectF(area.topLeft() + it->second - QPointF(1 / scale, 1 / scale),
                                             QSizeF(it->first.size()) / scale);
                    }
                } else {
                    // Text under about 4 px: each line a bar, as the triangles have it.
                    const NodeLabel label = NodeLabel::layout(n.text, area.size());
                    b.barInk = withAlpha(isSpecial ? plain.text : st.text, label.hint ? 0.12 : 0.4);
                    const double step = NodeStyle::lineStep();
                    for (const NodeLabel::Line &line : label.lines) {
                        const QRectF bar = QRectF(area.topLeft() + QPointF(line.x, line.top + step * 0.3),
                                                  QSizeF(line.width, step * 0.4))
                                               .intersected(area);
                        if (!bar.isEmpty())
                            b.bars.append(bar);
                    }
                }
            }
            boxes.append(std::move(b));
        }
    }
    // Pictures of labels no longer shown go once there are many.
    if (m_paintedLabels.size() > 4 * std::max<qsizetype>(labelsUsed.size(), 500))
        m_paintedLabels.removeIf([&](const auto &it) { return !labelsUsed.contains(it.key()); });
    const int drawn = int(boxes.size());
    node->setPaint(
        [boxes = std::move(boxes), pixel](QPainter &p, const QRectF &visible) {
            for (const PaintedBox &b : boxes) {
                if (!b.reach.intersects(visible))
                    continue;
                const double opacity = p.opacity();
                for (const PaintedPatch &patch : b.patches) {
                    p.setOpacity(opacity * patch.opacity);
                    drawPatch(p, patch.target, patch.image, patch.edge, false);
                }
                p.setOpacity(opacity);
                paintBox(p, b.box, b.look, pixel);
                if (!b.label.isNull())
                    p.drawImage(b.labelRect, b.label);
                for (const QRectF &bar : b.bars)
                    p.fillRect(bar, b.barInk);
            }
        },
        all);
    reportBuild(drawn, drawn > 0 ? 1 : 0, false);
    return node;
}
