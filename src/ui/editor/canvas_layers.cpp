// SPDX-License-Identifier: Apache-2.0

#include "canvas_layers.h"

#include "editor/editor_controller.h"
#include "editor/map_canvas.h"
#include "node_style.h"

#include "ui/drawing/painted_node.h"
#include "vertex_colour_node.h"
#include <QPainter>
#include <QPainterPath>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <cmath>
#include <numbers>

namespace {

void addQuad(QSGGeometry::Point2D *&v, QRectF r) {
    const QPointF a = r.topLeft(), b = r.topRight(), c = r.bottomRight(), d = r.bottomLeft();
    for (QPointF p : {a, b, c, a, c, d})
        (v++)->set(float(p.x()), float(p.y()));
}

void addDisc(QSGGeometry::Point2D *&v, QPointF centre, double radius, int segments) {
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * std::numbers::pi * i / segments, a1 = 2 * std::numbers::pi * (i + 1) / segments;
        (v++)->set(float(centre.x()), float(centre.y()));
        (v++)->set(float(centre.x() + radius * std::cos(a0)), float(centre.y() + radius * std::sin(a0)));
        (v++)->set(float(centre.x() + radius * std::cos(a1)), float(centre.y() + radius * std::sin(a1)));
    }
}

QSGGeometryNode *flatNode() {
    auto *node = new QSGGeometryNode;
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGFlatColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

QColor fainter(QColor c, double factor) {
    c.setAlphaF(c.alphaF() * factor);
    return c;
}

constexpr int kDotSegments = 16;

} // namespace

CanvasGrid::CanvasGrid(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setImplicitSize(MapCanvas::kSize, MapCanvas::kSize);
}

void CanvasGrid::setMinorColor(const QColor &c) {
    if (c == m_minor)
        return;
    m_minor = c;
    emit changed();
    update();
}

void CanvasGrid::setMajorColor(const QColor &c) {
    if (c == m_major)
        return;
    m_major = c;
    emit changed();
    update();
}

void CanvasGrid::setZoom(qreal z) {
    if (z == m_zoom || !(z > 0))
        return;
    m_zoom = z;
    m_geometryDirty = true;
    emit changed();
    update();
}

QList<QPair<double, bool>> CanvasGrid::lines(double origin, double extent) {
    QList<QPair<double, bool>> out;
    int i = 0;
    for (double x = std::fmod(origin, kSpacing); x < extent; x += kSpacing, ++i)
        out.append({x, i % kMajorEvery == 0});
    return out;
}

QSGNode *CanvasGrid::paintedNode(QSGNode *old) {
    auto *node = old && old->type() == QSGNode::RenderNodeType ? static_cast<PaintedNode *>(old) : nullptr;
    const QRectF all(0, 0, width(), height());
    if (!node)
        node = new PaintedNode(window(), all);
    // The same lines as the triangles below: one unit wide, or a pixel and as much fainter.
    const double width = std::max(1.0, 1.0 / m_zoom), ink = std::min(1.0, m_zoom);
    const QColor minor = fainter(m_minor, ink), major = fainter(m_major, ink);
    node->setPaint(
        [=](QPainter &p, const QRectF &visible) {
            // Whole pixels, as the triangles cover them.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(Qt::NoPen);
            const auto xs = lines(MapCanvas::kCentre, MapCanvas::kSize);
            for (const auto &[pos, isMajor] : xs) {
                const QColor &c = isMajor ? major : minor;
                if (pos + width / 2 > visible.left() && pos - width / 2 < visible.right())
                    p.fillRect(QRectF(pos - width / 2, visible.top(), width, visible.height()), c);
                if (pos + width / 2 > visible.top() && pos - width / 2 < visible.bottom())
                    p.fillRect(QRectF(visible.left(), pos - width / 2, visible.width(), width), c);
            }
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(major);
            p.drawEllipse(QPointF(MapCanvas::kCentre, MapCanvas::kCentre), kOriginDot, kOriginDot);
        },
        all);
    return node;
}

QSGNode *CanvasGrid::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    if (paintsWithPainter(this))
        return paintedNode(old);
    QSGNode *root = old;
    if (!root) {
        root = new QSGNode;
        root->appendChildNode(flatNode()); // minor lines
        root->appendChildNode(flatNode()); // major lines and the origin dot
        m_geometryDirty = true;
    }
    auto *minor = static_cast<QSGGeometryNode *>(root->firstChild());
    auto *major = static_cast<QSGGeometryNode *>(root->lastChild());
    // A line is 1 unit wide at full colour at every zoom. Below zoom 1 that is
    // less than a pixel: it is drawn one pixel wide and as much fainter, the
    // same ink without flicker.
    const double width = std::max(1.0, 1.0 / m_zoom);
    const double ink = std::min(1.0, m_zoom);

    if (m_geometryDirty) {
        const auto xs = lines(MapCanvas::kCentre, MapCanvas::kSize);
        const int majors = int(std::count_if(xs.begin(), xs.end(), [](auto l) { return l.second; }));
        const int minors = int(xs.size()) - majors;
        minor->geometry()->allocate(minors * 2 * 6);
        major->geometry()->allocate(majors * 2 * 6 + kDotSegments * 3);
        QSGGeometry::Point2D *vMinor = minor->geometry()->vertexDataAsPoint2D();
        QSGGeometry::Point2D *vMajor = major->geometry()->vertexDataAsPoint2D();
        for (const auto &[pos, isMajor] : xs) {
            QSGGeometry::Point2D *&v = isMajor ? vMajor : vMinor;
            addQuad(v, QRectF(pos - width / 2, 0, width, MapCanvas::kSize));
            addQuad(v, QRectF(0, pos - width / 2, MapCanvas::kSize, width));
        }
        addDisc(vMajor, QPointF(MapCanvas::kCentre, MapCanvas::kCentre), kOriginDot, kDotSegments);
        minor->markDirty(QSGNode::DirtyGeometry);
        major->markDirty(QSGNode::DirtyGeometry);
        m_geometryDirty = false;
    }
    static_cast<QSGFlatColorMaterial *>(minor->material())->setColor(fainter(m_minor, ink));
    static_cast<QSGFlatColorMaterial *>(major->material())->setColor(fainter(m_major, ink));
    minor->markDirty(QSGNode::DirtyMaterial);
    major->markDirty(QSGNode::DirtyMaterial);
    return root;
}

CanvasLinks::CanvasLinks(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setImplicitSize(MapCanvas::kSize, MapCanvas::kSize);
}

void CanvasLinks::setEditor(EditorController *e) {
    if (e == m_editor)
        return;
    disconnect(m_connection);
    for (const auto &c : std::as_const(m_rowConnections))
        disconnect(c);
    m_rowConnections.clear();
    m_editor = e;
    m_endsValid = false;
    if (e) {
        m_connection = connect(e, &EditorController::linksChanged, this, [this] {
            if (!m_frozen)
                rebuild();
        });
        // Rows that come, go or move: the links' ends are looked up again.
        const auto forget = [this] { m_endsValid = false; };
        NodeListModel *nodes = e->nodes();
        m_rowConnections = {connect(nodes, &QAbstractItemModel::rowsInserted, this, forget),
                            connect(nodes, &QAbstractItemModel::rowsRemoved, this, forget),
                            connect(nodes, &QAbstractItemModel::rowsMoved, this, forget),
                            connect(nodes, &QAbstractItemModel::modelReset, this, forget),
                            connect(nodes, &QAbstractItemModel::layoutChanged, this, forget)};
    }
    emit editorChanged();
    rebuild();
}

void CanvasLinks::setLineColor(const QColor &c) {
    if (c == m_line)
        return;
    m_line = c;
    emit changed();
    rebuild();
}

void CanvasLinks::setGlowColor(const QColor &c) {
    if (c == m_glow)
        return;
    m_glow = c;
    emit changed();
    rebuild();
}

void CanvasLinks::setSelectedColor(const QColor &c) {
    if (c == m_selectedColor)
        return;
    m_selectedColor = c;
    emit changed();
    rebuild();
}

void CanvasLinks::setDark(bool d) {
    if (d == m_dark)
        return;
    m_dark = d;
    emit changed();
    rebuild();
}

void CanvasLinks::setZoom(qreal z) {
    if (z == m_zoom || !(z > 0))
        return;
    m_zoom = z;
    emit changed();
    // The soft edges are a pixel wide at the zoom the strokes were built for;
    // a zoom within a fifth of it needs no new strokes (a smooth zoom would
    // otherwise build every link again on every frame).
    if (std::abs(std::log2(z / m_builtZoom)) > 0.3)
        rebuild();
}

QList<QPointF> CanvasLinks::lineProfile(double zoom) {
    const double fringe = 1.0 / zoom, half = LinkCurve::kLineWidth / 2;
    // A line thinner than a pixel is a pixel wide and as much fainter; its
    // edges' lanes would otherwise cross and draw its middle three times.
    if (LinkCurve::kLineWidth * zoom >= 1)
        return {{-half - fringe / 2, 0}, {-half + fringe / 2, 1}, {half - fringe / 2, 1}, {half + fringe / 2, 0}};
    return {{-fringe, 0}, {0, LinkCurve::kLineWidth * zoom}, {fringe, 0}};
}

CanvasLinks::Link CanvasLinks::linkOf(const Corvala &map, const LinkCurve::Ends &e) {
    const MapNode &a = map.nodes[e.from], &b = map.nodes[e.to];
    return linkOf(map, e, LinkCurve::between(QPointF(MapCanvas::kCentre + a.x, MapCanvas::kCentre + a.y),
                                             QPointF(MapCanvas::kCentre + b.x, MapCanvas::kCentre + b.y)));
}

CanvasLinks::Link CanvasLinks::linkOf(const Corvala &map, const LinkCurve::Ends &e, const LinkCurve &curve) {
    // An end whose box covers the glow's reach around it.
    const auto hides = [&](int row) {
        const MapNode &n = map.nodes[row];
        return std::min(n.w, n.h) / 2 >= kGlowReach + 1;
    };
    const auto box = [&](int row) {
        const MapNode &n = map.nodes[row];
        return QRectF(MapCanvas::kCentre + n.x - n.w / 2, MapCanvas::kCentre + n.y - n.h / 2, n.w, n.h);
    };
    const MapEdge &edge = map.edges[e.edge];
    Link link;
    link.curve = curve;
    link.capFrom = !hides(e.from);
    link.capTo = !hides(e.to);
    link.fromId = edge.from;
    link.toId = edge.to;
    // Most links have no look of their own.
    if (!edge.color.isEmpty() || !edge.fromEnd.isEmpty() || !edge.toEnd.isEmpty()) {
        link.color = edge.color;
        link.arrowFrom = edge.arrowAtFrom();
        link.arrowTo = edge.arrowAtTo();
        if (link.arrowFrom)
            link.fromBox = box(e.from);
        if (link.arrowTo)
            link.toBox = box(e.to);
    }
    return link;
}

QList<CanvasLinks::Link> CanvasLinks::links(const Corvala &map) {
    QList<Link> out;
    for (const LinkCurve::Ends &e : LinkCurve::linksOf(map))
        out.append(linkOf(map, e));
    return out;
}

void CanvasLinks::setViewRect(const QRectF &r) {
    if (r == m_view)
        return;
    m_view = r;
    emit changed();
    // Built for an area somewhat larger than the screen: small pans need nothing new.
    if (!m_covered.contains(r))
        rebuild();
}

void CanvasLinks::setOnlyNode(const QString &id) {
    if (id == m_only)
        return;
    m_only = id;
    emit changed();
    rebuild();
}

void CanvasLinks::setExceptNode(const QString &id) {
    if (id == m_except)
        return;
    m_except = id;
    emit changed();
    rebuild();
}

void CanvasLinks::setFrozen(bool f) {
    if (f == m_frozen)
        return;
    m_frozen = f;
    emit changed();
    if (!f)
        rebuild();
}

void CanvasLinks::rebuild() {
    // Read only: the edges kept below must not be copied by a write.
    const std::shared_ptr<const Corvala> map = m_editor ? m_editor->map() : nullptr;
    m_links.clear();
    if (!m_view.isEmpty()) {
        // A little beyond the screen, so that small pans build nothing new; not
        // more: what lies off screen still costs the rasteriser its triangles.
        const double reach = 0.15;
        m_covered = m_view.adjusted(-m_view.width() * reach, -m_view.height() * reach, m_view.width() * reach,
                                    m_view.height() * reach);
    }
    if (map) {
        // Which rows each link joins is looked up again only when the links or
        // the node list changed: the map's edges part from the copy kept here
        // as soon as they are written to.
        if (!m_endsValid || m_endsOf != map.get() || m_edgesSeen.constData() != map->edges.constData()
            || m_edgesSeen.size() != map->edges.size()) {
            m_ends = LinkCurve::linksOf(*map);
            m_edgesSeen = map->edges;
            m_endsOf = map.get();
            m_endsValid = true;
            m_endsAt.clear();
        }
        // One node's links (a dragged node's, at every step): only those.
        QList<int> only;
        const bool alone = !m_only.isEmpty();
        if (alone) {
            if (m_endsAt.isEmpty())
                for (int i = 0; i < m_ends.size(); ++i) {
                    m_endsAt[m_ends[i].from].append(i);
                    if (m_ends[i].to != m_ends[i].from)
                        m_endsAt[m_ends[i].to].append(i);
                }
            only = m_endsAt.value(m_editor->rowOf(m_only));
        }
        // A link off screen costs the rasteriser as much as one on it.
        const double glow = kGlowReach;
        const QRectF near = m_covered.adjusted(-glow, -glow, glow, glow);
        const qsizetype count = alone ? only.size() : m_ends.size();
        for (qsizetype i = 0; i < count; ++i) {
            const LinkCurve::Ends &e = m_ends[alone ? only[i] : i];
            const MapEdge &edge = map->edges[e.edge];
            if (!m_except.isEmpty() && (edge.from == m_except || edge.to == m_except))
                continue;
            const MapNode &a = map->nodes[e.from], &b = map->nodes[e.to];
            const LinkCurve curve = LinkCurve::between(QPointF(MapCanvas::kCentre + a.x, MapCanvas::kCentre + a.y),
                                                       QPointF(MapCanvas::kCentre + b.x, MapCanvas::kCentre + b.y));
            if (!m_view.isEmpty() && !curve.bounds().intersects(near))
                continue;
            m_links.append(linkOf(*map, e, curve));
        }
    }
    if (map && m_editor->selectedLink() >= 0) {
        const MapEdge &selected = map->edges[m_editor->selectedLink()];
        // The selected link by its ends: rows are not kept in the list above.
        for (Link &l : m_links)
            if (l.fromId == selected.from && l.toId == selected.to) {
                l.selected = true;
                break;
            }
    }
    m_source.reset();
    if (map && m_editor->linking())
        if (const int row = m_editor->rowOf(m_editor->linkFrom()); row >= 0) {
            const MapNode &n = map->nodes[row];
            m_source = QPointF(MapCanvas::kCentre + n.x, MapCanvas::kCentre + n.y);
        }
    const bool countChanged = m_drawn != m_links.size();
    m_drawn = int(m_links.size());
    if (countChanged)
        emit drawnLinksChanged();
    update();
}

namespace {

using CP = QSGGeometry::ColoredPoint2D;

struct Lane {
    double offset; // across the curve, in canvas units
    double alpha;  // share of the colour's own opacity
};

void setPoint(CP *v, QPointF p, QColor c, double alpha) {
    const double a = c.alphaF() * alpha;
    // Premultiplied, as the vertex-colour material wants.
    v->set(float(p.x()), float(p.y()), uchar(std::lround(c.red() * a)), uchar(std::lround(c.green() * a)),
           uchar(std::lround(c.blue() * a)), uchar(std::lround(255 * a)));
}

// A band along the curve: `lanes` are the band's cross-section from one side
// to the other; consecutive lanes make quads, two triangles each.
void addBand(QList<CP> &vertices, QList<quint32> &indices, const QList<QPointF> &points, const QList<QPointF> &normals,
             const QList<Lane> &lanes, QColor colour) {
    const quint32 base = quint32(vertices.size());
    const int n = int(lanes.size());
    for (int i = 0; i < points.size(); ++i)
        for (const Lane &lane : lanes) {
            CP v;
            setPoint(&v, points[i] + normals[i] * lane.offset, colour, lane.alpha);
            vertices.append(v);
        }
    for (int i = 0; i + 1 < points.size(); ++i)
        for (int l = 0; l + 1 < n; ++l) {
            const quint32 a = base + quint32(i * n + l), b = a + 1, c = a + quint32(n), d = c + 1;
            indices.append({a, b, d, a, d, c});
        }
}

// A round cap: the half disc beyond `end`, facing `outward`, with the
// band's cross-section turned around the end point. `radial` is the
// cross-section's outer half, from the middle (offset 0) outwards.
void addCap(QList<CP> &vertices, QList<quint32> &indices, QPointF end, QPointF outward, QPointF normal,
            const QList<Lane> &radial, QColor colour) {
    constexpr int kSpokes = 8;
    const quint32 base = quint32(vertices.size());
    const int n = int(radial.size());
    for (int k = 0; k <= kSpokes; ++k) {
        const double angle = std::numbers::pi * (double(k) / kSpokes - 0.5);
        const QPointF dir = outward * std::cos(angle) + normal * std::sin(angle);
        for (const Lane &lane : radial) {
            CP v;
            setPoint(&v, end + dir * lane.offset, colour, lane.alpha);
            vertices.append(v);
        }
    }
    for (int k = 0; k < kSpokes; ++k)
        for (int l = 0; l + 1 < n; ++l) {
            const quint32 a = base + quint32(k * n + l), b = a + 1, c = a + quint32(n), d = c + 1;
            indices.append({a, b, d, a, d, c});
        }
}

// A stroke with round caps: the band along the points and a cap at each end.
void addStroke(QList<CP> &vertices, QList<quint32> &indices, const QList<QPointF> &points,
               const QList<QPointF> &normals, const QList<Lane> &lanes, QColor colour, bool capStart, bool capEnd) {
    addBand(vertices, indices, points, normals, lanes, colour);
    if (!capStart && !capEnd)
        return;
    QList<Lane> radial;
    for (const Lane &lane : lanes)
        if (lane.offset >= 0)
            radial.append(lane);
    if (radial.isEmpty() || radial.first().offset > 0) {
        // The middle of a symmetric cross-section, between its two innermost lanes.
        double alpha = 0;
        for (const Lane &lane : lanes)
            if (lane.offset < 0)
                alpha = lane.alpha;
        radial.prepend({0, radial.isEmpty() ? alpha : std::max(alpha, radial.first().alpha)});
    }
    const int last = int(points.size()) - 1;
    if (last < 1)
        return;
    const auto along = [](QPointF a, QPointF b) {
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        return len > 0 ? d / len : QPointF();
    };
    if (capStart)
        addCap(vertices, indices, points[0], along(points[1], points[0]), normals[0], radial, colour);
    if (capEnd)
        addCap(vertices, indices, points[last], along(points[last - 1], points[last]), normals[last], radial, colour);
}

} // namespace

namespace {

// The blurred stroke's fall-off across the curve.
double blurredAt(double d) {
    const double s = LinkCurve::kGlowSigma * std::sqrt(2.0), h = LinkCurve::kGlowWidth / 2;
    return 0.5 * (std::erf((d + h) / s) - std::erf((d - h) / s));
}

// The glow as strokes of the glow's colour two units apart, each narrower
// and stronger: laid over one another, each band across the curve gets the
// blurred stroke's share there. (width, opacity) from the widest.
const QList<std::pair<double, double>> &glowStrokes() {
    static const auto strokes = [] {
        QList<std::pair<double, double>> out;
        double below = 0; // what the wider strokes already cover
        for (double half = CanvasLinks::kGlowReach - 1; half > 0; half -= 2) {
            const double wanted = blurredAt(half - 1);
            out.append({2 * half, 1 - (1 - wanted) / (1 - below)});
            below = wanted;
        }
        return out;
    }();
    return strokes;
}

} // namespace

QSGNode *CanvasLinks::paintedNode(QSGNode *old) {
    auto *node = old && old->type() == QSGNode::RenderNodeType ? static_cast<PaintedNode *>(old) : nullptr;
    const QRectF all(0, 0, width(), height());
    if (!node)
        node = new PaintedNode(window(), all);
    m_builtZoom = m_zoom;
    node->setPaint(
        [links = m_links, source = m_source, line = m_line, glow = m_glow, selectedColor = m_selectedColor,
         dark = m_dark, zoom = m_zoom](QPainter &p, const QRectF &visible) {
            const double reach = kGlowReach;
            for (const Link &link : links) {
                if (!link.curve.bounds().adjusted(-reach, -reach, reach, reach).intersects(visible))
                    continue;
                QColor lineColour = line, glowColour = glow;
                if (link.selected) {
                    lineColour = selectedColor.isValid() ? selectedColor : line;
                    glowColour = lineColour;
                    glowColour.setAlphaF(glowColour.alphaF() * 0.8f);
                } else if (!link.color.isEmpty()) {
                    lineColour = NodeStyle::linkColor(link.color, line, dark);
                    glowColour = NodeStyle::linkColor(link.color, glow, dark);
                }
                const QPainterPath path = link.curve.path<QPainterPath>();
                p.setBrush(Qt::NoBrush);
                for (const auto &[width, alpha] : glowStrokes()) {
                    p.setPen(QPen(fainter(glowColour, alpha), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.drawPath(path);
                }
                // A line thinner than a pixel is a pixel wide and as much fainter.
                const double wanted = LinkCurve::kLineWidth * (link.selected ? 1.6 : 1);
                const double drawn = std::max(wanted, 1 / zoom);
                p.setPen(QPen(fainter(lineColour, wanted / drawn), drawn, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPath(path);
                QColor solid = lineColour;
                solid.setAlphaF(1);
                p.setPen(Qt::NoPen);
                p.setBrush(solid);
                for (const auto &[on, atTo] : {std::pair(link.arrowFrom, false), std::pair(link.arrowTo, true)}) {
                    if (!on)
                        continue;
                    const LinkCurve::Arrow a = link.curve.arrowAt(atTo ? link.toBox : link.fromBox, atTo);
                    p.drawPolygon(QPolygonF({a.tip, a.left, a.right}));
                }
            }
            if (source) {
                p.setPen(Qt::NoPen);
                p.setBrush(line);
                p.drawEllipse(*source, kSourceDot, kSourceDot);
            }
        },
        all);
    return node;
}

QSGNode *CanvasLinks::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    if (paintsWithPainter(this))
        return paintedNode(old);
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node)
        node = newVertexColourNode();

    QList<CP> vertices;
    QList<quint32> indices;
    // One screen pixel of soft edge at any zoom.
    m_builtZoom = m_zoom;
    const double fringe = 1.0 / m_zoom;
    QList<Lane> lineLanes;
    for (const QPointF lane : lineProfile(m_zoom))
        lineLanes.append({lane.x(), lane.y()});
    // A stroke 8 wide blurred with sigma 4, sampled across: the fall-off of
    // a box filtered by a Gaussian.
    const auto blurred = [](double d) {
        const double s = LinkCurve::kGlowSigma * std::sqrt(2.0), h = LinkCurve::kGlowWidth / 2;
        return 0.5 * (std::erf((d + h) / s) - std::erf((d - h) / s));
    };
    // The selected link: a line half as wide again, under a full glow.
    QList<Lane> selectedLanes;
    for (const Lane &lane : std::as_const(lineLanes))
        selectedLanes.append({lane.offset * 1.6, lane.alpha});
    QList<Lane> glowLanes;
    // Lanes closer than about two pixels show nothing finer, only cost
    // triangles (thin ones, the dearest to a software rasteriser).
    const double laneStep = 4 * m_zoom >= 2 ? 4 : 6 * m_zoom >= 2 ? 6 : kGlowReach;
    for (double d = -kGlowReach; d <= kGlowReach + 1e-9; d += laneStep)
        glowLanes.append({d, std::abs(d) >= kGlowReach - 1e-9 ? 0.0 : blurred(d)});

    // Curves flattened into pieces of about 30 screen pixels: their bow is gentle.
    constexpr int kMaxPieces = 12;
    QList<QPointF> points, normals;
    // Each link its glow and then its line, so a later link's glow lies over
    // an earlier link's line, as when each is painted in turn.
    for (const Link &link : m_links) {
        const LinkCurve &curve = link.curve;
        const double length = QLineF(curve.from, curve.to).length() * m_zoom;
        const int kPieces = std::clamp(int(length / 30), 2, kMaxPieces);
        points.resize(kPieces + 1);
        normals.resize(kPieces + 1);
        for (int i = 0; i <= kPieces; ++i) {
            const double t = double(i) / kPieces;
            points[i] = curve.pointAt(t);
            const QPointF tangent = curve.tangentAt(t);
            const double len = std::hypot(tangent.x(), tangent.y());
            normals[i] = len > 0 ? QPointF(-tangent.y() / len, tangent.x() / len) : QPointF(0, 0);
        }
        QColor line = m_line, glow = m_glow;
        if (link.selected) {
            line = m_selectedColor.isValid() ? m_selectedColor : m_line;
            glow = line;
            glow.setAlphaF(glow.alphaF() * 0.8f);
        } else if (!link.color.isEmpty()) {
            line = NodeStyle::linkColor(link.color, m_line, m_dark);
            glow = NodeStyle::linkColor(link.color, m_glow, m_dark);
        }
        addStroke(vertices, indices, points, normals, glowLanes, glow, link.capFrom, link.capTo);
        addStroke(vertices, indices, points, normals, link.selected ? selectedLanes : lineLanes, line, link.capFrom,
                  link.capTo);
        // Arrowheads where the curve meets the boxes, solid in the line's colour.
        for (const auto &[on, atTo] : {std::pair(link.arrowFrom, false), std::pair(link.arrowTo, true)}) {
            if (!on)
                continue;
            const LinkCurve::Arrow a = curve.arrowAt(atTo ? link.toBox : link.fromBox, atTo);
            QColor solid = line;
            solid.setAlphaF(1);
            const quint32 base = quint32(vertices.size());
            for (const QPointF p : {a.tip, a.left, a.right}) {
                CP v;
                setPoint(&v, p, solid, 1);
                vertices.append(v);
            }
            indices.append({base, base + 1, base + 2});
        }
    }
    if (m_source) {
        const QPointF centre = *m_source;
        constexpr int kSegments = 24;
        const quint32 base = quint32(vertices.size());
        CP v;
        setPoint(&v, centre, m_line, 1);
        vertices.append(v);
        for (int i = 0; i < kSegments; ++i) {
            const double angle = 2 * std::numbers::pi * i / kSegments;
            const QPointF dir(std::cos(angle), std::sin(angle));
            setPoint(&v, centre + dir * (kSourceDot - fringe / 2), m_line, 1);
            vertices.append(v);
            setPoint(&v, centre + dir * (kSourceDot + fringe / 2), m_line, 0);
            vertices.append(v);
        }
        for (int i = 0; i < kSegments; ++i) {
            const quint32 in0 = base + 1 + quint32(2 * i), out0 = in0 + 1;
            const quint32 in1 = base + 1 + quint32(2 * ((i + 1) % kSegments)), out1 = in1 + 1;
            indices.append({base, in0, in1, in0, out0, out1, in0, out1, in1});
        }
    }

    QSGGeometry *g = node->geometry();
    g->allocate(int(vertices.size()), int(indices.size()));
    std::copy(vertices.cbegin(), vertices.cend(), g->vertexDataAsColoredPoint2D());
    std::copy(indices.cbegin(), indices.cend(), g->indexDataAsUInt());
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}
