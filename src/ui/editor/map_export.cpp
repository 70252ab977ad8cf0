// SPDX-License-Identifier: Apache-2.0

#include "map_export.h"

#include "util/data_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "corvala_theme.h"
#include "models/json_canvas.h"
#include "models/link_curve.h"
#include "node_style.h"
#include "soft_shadow.h"
#include "theme.h"
#include "util/corvala_error.h"
#include "util/log.h"

#include <QFutureWatcher>
#include <cstdio>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSet>
#include <QStandardPaths>
#include <QTextLayout>
#include <atomic>
#include <cmath>

namespace {

// The canvas's grid, as EditorCanvas has it.
constexpr double kGridStep = 40;
constexpr int kMajorEvery = 5;
constexpr double kOriginDot = 3;
// Beyond this many grid lines a picture is of a map so spread out that the
// grid would be a grey wash; it is left out.
constexpr int kMaxGridLines = 4000;
// Coordinates are kept within this, so that areas fit integers.
constexpr double kFar = 4e8;

// Replaces the alpha that c came with; it does not multiply the two.
QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

struct Look {
    QColor gridMinor, gridMajor, line, glow;
    // Nothing is selected in a picture: the primary colour stands for the rest.
    NodeStyle node;
    bool dark;
    QColor surface, outline, primary;

    explicit Look(const ExportPalette &p)
        : gridMinor(withAlpha(p.onSurface, p.dark ? 0.045 : 0.035)),
          gridMajor(withAlpha(p.onSurface, p.dark ? 0.085 : 0.06)), line(withAlpha(p.primary, 0.85)),
          glow(withAlpha(p.primary, 0.35)), node(NodeStyle::of(p.dark, p.outline, p.primary, p.primary, p.onSurface)),
          dark(p.dark), surface(p.surface.isValid() ? p.surface : p.background), outline(p.outline),
          primary(p.primary) {}

    // A node or a link in its own colour, as the canvas draws it.
    NodeStyle nodeIn(const QString &color) const { return color.isEmpty() ? node : node.tinted(color, dark); }
    QColor lineIn(const QString &color) const {
        return color.isEmpty() ? line : NodeStyle::linkColor(color, line, dark);
    }
    QColor glowIn(const QString &color) const {
        return color.isEmpty() ? glow : NodeStyle::linkColor(color, glow, dark);
    }
    QColor arrowIn(const QString &color) const {
        QColor c = lineIn(color);
        c.setAlphaF(1);
        return c;
    }
    // A label's backing's border: the link's colour's, or the outline.
    QColor labelBorder(const QString &color) const {
        const QColor accent = NodeStyle::hue(color).isValid() ? nodeIn(color).border : outline;
        return withAlpha(accent, 0.7);
    }
};

// Asked before boxOf(): std::clamp lets a NaN through, and one such node would spoil the united
// area and its conversion to integers.
bool drawable(const MapNode &n) {
    return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.w) && std::isfinite(n.h);
}

// A node's x and y are its centre: x = 100 and w = 60 give a left edge of 70. A negative size
// becomes 0. The farthest edge possible is 4e8 + 2e8 = 6e8, well inside a 32-bit integer.
QRectF boxOf(const MapNode &n) {
    const double x = std::clamp(n.x, -kFar, kFar), y = std::clamp(n.y, -kFar, kFar);
    const double w = std::clamp(n.w, 0.0, kFar), h = std::clamp(n.h, 0.0, kFar);
    return QRectF(x - w / 2, y - h / 2, w, h);
}

// The node's text as the canvas lays it out; a picture shows no placeholder.
NodeLabel labelOf(const MapNode &n, const QRectF &box) {
    // The layout needs just the size of the text area; paint() and svg() add the position later.
    NodeLabel label = NodeLabel::layout(n.text, NodeStyle::textArea(box).size());
    // With no lines left, svg() writes no text element for the node.
    if (label.hint)
        label.lines.clear();
    return label;
}

// A link as a picture draws it: the curve between the centres of the boxes
// drawn, and its own look.
struct LinkPicture {
    LinkCurve curve;
    QString color, label;
    bool arrowFrom = false, arrowTo = false;
    QRectF fromBox, toBox;

    QList<LinkCurve::Arrow> arrows() const {
        QList<LinkCurve::Arrow> out;
        if (arrowFrom)
            out.append(curve.arrowAt(fromBox, false));
        if (arrowTo)
            out.append(curve.arrowAt(toBox, true));
        return out;
    }
};

QList<LinkPicture> linksOf(const Corvala &map) {
    QList<LinkPicture> out;
    for (const LinkCurve::Ends &e : LinkCurve::linksOf(map)) {
        const MapNode &a = map.nodes[e.from], &b = map.nodes[e.to];
        if (!drawable(a) || !drawable(b))
            continue;
        const MapEdge &edge = map.edges[e.edge];
        const QRectF from = boxOf(a), to = boxOf(b);
        out.append({LinkCurve::between(from.center(), to.center()), edge.color, edge.label, edge.arrowAtFrom(),
                    edge.arrowAtTo(), from, to});
    }
    return out;
}

// A link's label as the canvas shows it: one line, cut with "…" past its
// width, on a pill at the curve's middle.
constexpr double kLabelMaxWidth = 180, kLabelPadX = 6, kLabelPadY = 3, kLabelPixelSize = 12;

QFont labelFont() {
    QFont f = QGuiApplication::font();
    f.setPixelSize(int(kLabelPixelSize));
    f.setWeight(QFont::Medium);
    return f;
}

struct LabelPicture {
    QRectF box;
    QString text;
    QPointF baseline; // the text's left end on its baseline
};

LabelPicture labelOf(const LinkPicture &l, const QFontMetricsF &metrics) {
    QString text = l.label;
    for (QChar &c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    text = metrics.elidedText(Corvala::shown(text), Qt::ElideRight, kLabelMaxWidth);
    const double width = std::min(metrics.horizontalAdvance(text), kLabelMaxWidth);
    const QSizeF size(width + 2 * kLabelPadX, metrics.height() + 2 * kLabelPadY);
    const QPointF mid = l.curve.pointAt(0.5);
    const QRectF box(mid - QPointF(size.width() / 2, size.height() / 2), size);
    return {box, text, QPointF(mid.x() - width / 2, box.top() + kLabelPadY + metrics.ascent())};
}

QList<QPair<LabelPicture, QString>> labelsOf(const QList<LinkPicture> &links) {
    QList<QPair<LabelPicture, QString>> out;
    const QFontMetricsF metrics(labelFont());
    for (const LinkPicture &l : links)
        if (!l.label.trimmed().isEmpty())
            out.append({labelOf(l, metrics), l.color});
    return out;
}

// Arrowheads and labels drawn by a painter (the PNG's, the PDF's): over
// the lines, under the nodes, as on the canvas.
void paintArrows(QPainter &p, const QList<LinkPicture> &links, const Look &look) {
    p.setPen(Qt::NoPen);
    for (const LinkPicture &l : links)
        for (const LinkCurve::Arrow &a : l.arrows()) {
            p.setBrush(look.arrowIn(l.color));
            p.drawPolygon(QPolygonF({a.tip, a.left, a.right}));
        }
}

void paintLabels(QPainter &p, const QList<QPair<LabelPicture, QString>> &labels, const Look &look) {
    if (labels.isEmpty())
        return;
    p.setFont(labelFont());
    for (const auto &[label, color] : labels) {
        p.setPen(QPen(look.labelBorder(color), 1));
        p.setBrush(look.surface);
        const double r = label.box.height() / 2;
        p.drawRoundedRect(label.box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
        p.setPen(look.node.text);
        p.drawText(label.baseline, label.text);
    }
}

// Grid lines inside [from, to): positions and whether each is major.
QList<QPair<double, bool>> gridLines(double from, double to) {
    QList<QPair<double, bool>> out;
    // From -100 to 200: ceil(-2.5) = -2 puts the first line at -80, and the tiny amount taken off
    // 200 makes the last index 4, a line at 160. The line at 200 itself belongs to the next
    // stretch.
    const double first = std::ceil(from / kGridStep);
    const double last = std::floor((to - 1e-9) / kGridStep);
    // Tested before the list is built, so a huge area costs no memory. At 40 units apart, 4000
    // lines span 160000 units.
    if (last - first + 1 > kMaxGridLines)
        return out;
    // The index counts from the map's origin, not from the area's edge, so the major lines stay at
    // the same places however the area grows.
    for (double i = first; i <= last; ++i)
        out.append({i * kGridStep, std::fmod(std::abs(i), kMajorEvery) == 0});
    return out;
}

// The links' glow: the strokes drawn once into a picture at a quarter of the
// resolution, blurred there (a blur loses nothing at that size), and laid
// over the whole picture. Stroking every link with a wide soft pen instead
// costs seconds on a large map.
// `goOn` is asked between pieces of the work; a refusal ends it.
// The links' paths by their colour, the theme's first: each colour's glow is
// one layer.
QList<QPair<QString, QList<QPainterPath>>> byColour(const QList<LinkPicture> &links, const QList<QPainterPath> &paths) {
    QList<QPair<QString, QList<QPainterPath>>> out;
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const QString key = NodeStyle::hue(links[i].color).isValid() ? links[i].color : QString();
        auto found = at.find(key);
        if (found == at.end()) {
            if (key.isEmpty()) {
                out.prepend({key, {}});
                for (auto &v : at)
                    ++v;
                found = at.insert(key, 0);
            } else {
                found = at.insert(key, out.size());
                out.append({key, {}});
            }
        }
        out[*found].second.append(paths[i]);
    }
    return out;
}

struct GlowLayer {
    QImage image;
    QRectF target; // where it lies, in map units
};

GlowLayer glowLayer(const QList<QPainterPath> &paths, const QColor &glow, const QRect &area, double layerScale,
                    const std::function<bool()> &goOn) {
    if (paths.isEmpty())
        return {};
    const double sigma = LinkCurve::kGlowSigma * layerScale;
    const int pad = int(std::ceil(3 * sigma)) + 1;
    const int w = int(std::ceil(area.width() * layerScale)) + 2 * pad;
    const int h = int(std::ceil(area.height() * layerScale)) + 2 * pad;
    QImage strokes(w, h, QImage::Format_Alpha8);
    if (strokes.isNull())
        return {};
    strokes.fill(0);
    {
        QPainter layer(&strokes);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.translate(pad, pad);
        layer.scale(layerScale, layerScale);
        layer.translate(-area.left(), -area.top());
        layer.setPen(QPen(Qt::black, LinkCurve::kGlowWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (i % 16 == 15 && !goOn())
                return {};
            layer.drawPath(paths[i]);
        }
    }
    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *line = strokes.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * size_t(w) + size_t(x)] = line[x] / 255.0f;
    }
    if (sigma > 0.2)
        SoftShadow::blur(alpha, w, h, sigma, int(std::ceil(3 * sigma)));
    QImage layer(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = std::clamp(double(alpha[size_t(y) * size_t(w) + size_t(x)]), 0.0, 1.0) * glow.alphaF();
            line[x] = qRgba(int(glow.red() * a + 0.5), int(glow.green() * a + 0.5), int(glow.blue() * a + 0.5),
                            int(255 * a + 0.5));
        }
    }
    return {layer,
            QRectF(area.left() - pad / layerScale, area.top() - pad / layerScale, w / layerScale, h / layerScale)};
}

void paintGlow(QPainter &p, const QList<QPainterPath> &paths, const QColor &glow, const QRect &area, double scale,
               const std::function<bool()> &goOn) {
    const auto [layer, target] = glowLayer(paths, glow, area, scale / 4, goOn);
    if (layer.isNull())
        return;
    // Stretched over the picture a band of rows at a time, each clipped out of
    // the same drawing, so that the pixels are those of one drawing.
    const QTransform transform = p.transform();
    const QRect device = p.device() ? QRect(0, 0, p.device()->width(), p.device()->height()) : QRect();
    constexpr int kBand = 128;
    for (int top = device.top(); top <= device.bottom(); top += kBand) {
        if (top != device.top() && !goOn())
            return;
        p.save();
        p.resetTransform();
        p.setClipRect(QRect(device.left(), top, device.width(), std::min(kBand, device.bottom() + 1 - top)));
        p.setTransform(transform);
        p.drawImage(target, layer);
        p.restore();
    }
}

// A nine-patch whose corners are `corner` pixels square, stretched over `target` (device pixels).
void drawNinePatch(QPainter &p, const QRectF &target, const QImage &patch, int corner) {
    // A corner takes at most half the target, so opposite corners cannot overlap. A target 10 wide
    // with corner 8 gives cw = 5 and a middle column of no width, which the loop leaves out.
    const double cw = std::min<double>(corner, target.width() / 2), ch = std::min<double>(corner, target.height() / 2);
    const int side = patch.width();
    const double xs[] = {target.left(), target.left() + cw, target.right() - cw, target.right()};
    const double ys[] = {target.top(), target.top() + ch, target.bottom() - ch, target.bottom()};
    // Used for columns and rows alike, so the patch must be square. Side 21 and corner 10 give 0,
    // 10, 11, 21: a middle one pixel wide that is stretched.
    const int sx[] = {0, corner, side - corner, side};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF to(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            // A QRect built from two points includes the second one, hence the -1; a QRectF does
            // not.
            const QRect from(QPoint(sx[col], sx[row]), QPoint(sx[col + 1] - 1, sx[row + 1] - 1));
            if (to.width() > 0 && to.height() > 0)
                p.drawImage(to, patch, from);
        }
}

// At most three decimals, with a point in whatever locale: 12.5 gives "12.5", 3 gives "3", and
// -0.0001 rounds to "-0", which becomes "0". The box gradients' ids are built from it too, so
// sizes that round alike share one.
QString num(double v) {
    QString s = QString::number(std::round(v * 1000) / 1000, 'f', 3);
    // There are three decimals at this stage, so the loop stops at the point at the latest:
    // "100.000" becomes "100." and keeps its own zeros.
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s == u"-0" ? QStringLiteral("0") : s;
}

// Text for XML: the five special characters escaped, and what XML 1.0 cannot
// hold at all (most control characters, unpaired surrogates) left out.
QString xmlText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A proper pair is one character outside the basic plane; both halves are taken together,
        // and ++i steps over the second.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        // Pairs were dealt with above, so a surrogate that gets here stands alone.
        if (c.isSurrogate() || (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0xFFFE
            || c.unicode() == 0xFFFF)
            continue;
        // One pass over the source text, so the ampersand of an entity just written is not escaped
        // again.
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

// The opacity goes into an attribute of its own, as the six-digit colour has no room for it:
// "stroke" at alpha 0.35 also yields stroke-opacity="0.35". The leading space lets callers append
// the result straight after another attribute.
QString colourAttr(const char *name, const QColor &c) {
    QString out = QStringLiteral(" %1=\"%2\"").arg(QLatin1StringView(name), c.name(QColor::HexRgb));
    if (c.alpha() < 255)
        out += QStringLiteral(" %1-opacity=\"%2\"").arg(QLatin1StringView(name), num(c.alphaF()));
    return out;
}

// The name of a box's fill in an SVG: its size, and its colour when it has one.
QString boxFill(const MapNode &n, const QRectF &box) {
    QString name = num(box.width()) + u'x' + num(box.height());
    if (NodeStyle::hue(n.color).isValid())
        name += u'-' + QString(n.color).remove(u'#');
    return name;
}

} // namespace

ExportPalette ExportPalette::fromTheme(const ThemeData &theme) {
    return {theme.dark,
            theme.color(QStringLiteral("windowBackground")),
            theme.color(QStringLiteral("onSurface")),
            theme.color(QStringLiteral("outline")),
            theme.color(QStringLiteral("primary")),
            theme.color(QStringLiteral("surface"))};
}

namespace MapExport {

QRect area(const Corvala &map) {
    QRectF r;
    bool any = false;
    const auto add = [&](const QRectF &part) {
        r = any ? r.united(part) : part;
        any = true;
    };
    for (const MapNode &n : map.nodes)
        if (drawable(n))
            add(boxOf(n));
    const QList<LinkPicture> links = linksOf(map);
    for (const LinkPicture &l : links)
        add(l.curve.path<QPainterPath>().boundingRect());
    for (const auto &label : labelsOf(links))
        add(label.first.box);
    if (!any)
        r = QRectF(-200, -150, 400, 300);
    r.adjust(-kMargin, -kMargin, kMargin, kMargin);
    const int left = int(std::floor(r.left())), top = int(std::floor(r.top()));
    return QRect(left, top, int(std::ceil(r.right())) - left, int(std::ceil(r.bottom())) - top);
}

// Pixels per map unit: the usual scale, lowered if the longer side or the pixel count would pass
// its limit. The count grows with the square of the scale, hence the root: an area of four times
// the permitted pixels gets 0.5. Sizes count as at least 1, which avoids dividing by zero.
double pngScale(QSize size) {
    const double w = std::max(1, size.width()), h = std::max(1, size.height());
    return std::min({kPngScale, kMaxPngSide / std::max(w, h), std::sqrt(double(kMaxPngPixels) / (w * h))});
}

namespace {

// Reports after every so many nodes: often enough for a smooth bar, rare
// enough to cost nothing.
constexpr qsizetype kReportEvery = 64;
// A PNG's nodes take longer each: a few at a time, so that the worker soon
// sees a frame begin (see MapExporter::Job).
constexpr qsizetype kPngReportEvery = 4;

// False means stop. Without a callback the work simply goes on.
bool report(const Progress &progress, double done) { return !progress || progress(std::clamp(done, 0.0, 1.0)); }

} // namespace

QImage renderPng(const Corvala &map, const ExportPalette &palette, const Progress &progress) {
    const QRect a = area(map);
    const double s = pngScale(a.size());
    const QSize pixels(std::max(1, int(std::lround(a.width() * s))), std::max(1, int(std::lround(a.height() * s))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    QColor background = palette.background;
    background.setAlpha(255);
    // In bands, each a pause for the window's frames: a big picture's first
    // touch of its memory takes a while.
    const QRgb fill = background.rgba();
    for (int y = 0; y < pixels.height(); ++y) {
        if (y % 256 == 255 && !report(progress, 0))
            return {};
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + pixels.width(), fill);
    }
    const Look look(palette);

    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(s, s);
    p.translate(-a.left(), -a.top());

    // Grid.
    const auto xs = gridLines(a.left(), a.left() + a.width());
    const auto ys = gridLines(a.top(), a.top() + a.height());
    if (!xs.isEmpty() && !ys.isEmpty()) {
        // A few lines at a time between reports: the lines cross the whole picture.
        const double lines = 2.0 * double(xs.size() + ys.size());
        int drawn = 0;
        const auto goOn = [&] { return ++drawn % 8 != 0 || report(progress, 0.02 * drawn / lines); };
        for (const bool major : {false, true}) {
            p.setPen(QPen(major ? look.gridMajor : look.gridMinor, 1, Qt::SolidLine, Qt::FlatCap));
            for (const auto &[x, isMajor] : xs)
                if (isMajor == major) {
                    if (!goOn())
                        return {};
                    p.drawLine(QPointF(x, a.top()), QPointF(x, a.top() + a.height()));
                }
            for (const auto &[y, isMajor] : ys)
                if (isMajor == major) {
                    if (!goOn())
                        return {};
                    p.drawLine(QPointF(a.left(), y), QPointF(a.left() + a.width(), y));
                }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(look.gridMajor);
        p.drawEllipse(QPointF(0, 0), kOriginDot, kOriginDot);
    }

    if (!report(progress, 0.02))
        return {};

    // Links: glow, then line.
    const QList<LinkPicture> links = linksOf(map);
    QList<QPainterPath> paths;
    for (const LinkPicture &l : links)
        paths.append(l.curve.path<QPainterPath>());
    for (const auto &[color, group] : byColour(links, paths))
        paintGlow(p, group, look.glowIn(color), a, s, [&] { return report(progress, 0.02); });
    if (!report(progress, 0.02))
        return {};
    p.setBrush(Qt::NoBrush);
    QString penColour;
    p.setPen(QPen(look.line, LinkCurve::kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i % 16 == 15 && !report(progress, 0.02 + (kPngLinksDone - 0.02) * double(i) / double(paths.size())))
            return {};
        if (links[i].color != penColour) {
            penColour = links[i].color;
            p.setPen(QPen(look.lineIn(penColour), LinkCurve::kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        p.drawPath(paths[i]);
    }
    paintArrows(p, links, look);
    paintLabels(p, labelsOf(links), look);
    if (!report(progress, kPngLinksDone))
        return {};

    // Nodes, each whole with its shadow, in the map's order.
    const double sigma = SoftShadow::sigmaFor(NodeStyle::kShadowBlur) * s;
    QHash<int, QPair<QImage, int>> patches; // by corner radius in pixels
    const qsizetype count = map.nodes.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i % kPngReportEvery == kPngReportEvery - 1
            && !report(progress, kPngLinksDone + (kPngDrawn - kPngLinksDone) * double(i) / double(count)))
            return {};
        const MapNode &n = map.nodes[i];
        if (!drawable(n))
            continue;
        const QRectF box = boxOf(n);
        const double radius = NodeStyle::drawnRadius(box.width(), box.height());
        const int radiusPx = std::max(0, int(std::floor(radius * s + 0.5)));
        auto patch = patches.find(radiusPx);
        if (patch == patches.end()) {
            int pad = 0;
            QImage img = SoftShadow::patch(look.node.shadow, sigma, radiusPx, &pad);
            patch = patches.insert(radiusPx, {img, pad + radiusPx});
        }
        const QRectF shadow = p.transform().mapRect(box.translated(0, NodeStyle::kShadowDrop));
        const int pad = patch->second - radiusPx;
        p.save();
        p.resetTransform();
        drawNinePatch(p, shadow.adjusted(-pad, -pad, pad, pad), patch->first, patch->second);
        p.restore();

        // The border lies inside the box, as on the canvas.
        const NodeStyle style = look.nodeIn(n.color);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, style.fillTop);
        fill.setColorAt(1, style.fillBottom);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        p.fillPath(shape, fill);
        const double half = NodeStyle::kBorderWidth / 2;
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                            std::max(0.0, radius - half));
        p.strokePath(edge, QPen(style.border, NodeStyle::kBorderWidth));

        labelOf(n, box).paint(p, NodeStyle::textArea(box).topLeft(), style);
    }
    p.end();
    if (!report(progress, kPngDrawn))
        return {};
    return image;
}

namespace {

// Collects the encoder's output, asking between its pieces whether to go on.
class AskingBuffer : public QIODevice {
public:
    AskingBuffer(QByteArray *bytes, const Progress &progress) : m_bytes(bytes), m_progress(progress) {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        if (!report(m_progress, kPngDrawn))
            return -1;
        m_bytes->append(data, size);
        return size;
    }

private:
    QByteArray *m_bytes;
    const Progress &m_progress;
};

} // namespace

QByteArray encodePng(const QImage &image, const Progress &progress) {
    QByteArray bytes;
    AskingBuffer buffer(&bytes, progress);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray svg(const Corvala &map, const ExportPalette &palette, const Progress &progress) {
    const QRect a = area(map);
    const Look look(palette);
    const QFont font = NodeStyle::font();
    QString out;
    out += QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)") + QChar(u'\n');
    out += QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                          R"( width="%1" height="%2" viewBox="%3 %4 %1 %2">)")
               .arg(a.width())
               .arg(a.height())
               .arg(a.left())
               .arg(a.top())
           + QChar(u'\n');
    out += QStringLiteral("<title>%1</title>\n").arg(xmlText(map.title));

    // Shared pieces: the box fill, the node shadow, the links' blur, and
    // each link's curve, drawn twice (glow, line).
    out += QStringLiteral("<defs>\n");
    // The box's gradient runs corner to corner of each box, as on the canvas:
    // one per size, in the coordinates of a box placed at the origin.
    QSet<QString> sizes;
    for (const MapNode &n : map.nodes) {
        if (!drawable(n))
            continue;
        const QRectF box = boxOf(n);
        const QString size = boxFill(n, box);
        if (sizes.contains(size))
            continue;
        sizes.insert(size);
        const NodeStyle style = look.nodeIn(n.color);
        out += QStringLiteral(
                   R"(<linearGradient id="box-%1" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="%2" y2="%3">)"
                   R"(<stop offset="0" stop-color="%4"/><stop offset="1" stop-color="%5"/></linearGradient>)")
                   .arg(size, num(box.width()), num(box.height()), style.fillTop.name(), style.fillBottom.name())
               + QChar(u'\n');
    }
    // Filters blend in sRGB, as the canvas does: in linear light a dark box's
    // shadow would split into two flat tones.
    out += QStringLiteral(R"(<filter id="shadow" x="-30%" y="-50%" width="160%" height="200%" color-interpolation-filters="sRGB">)"
                          R"(<feGaussianBlur in="SourceAlpha" stdDeviation="%1"/><feOffset dy="%2"/>)"
                          R"(<feComponentTransfer><feFuncA type="linear" slope="%3"/></feComponentTransfer>)"
                          R"(<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>)")
               .arg(num(SoftShadow::sigmaFor(NodeStyle::kShadowBlur)), num(NodeStyle::kShadowDrop),
                    num(look.node.shadow.alphaF()))
           + QChar(u'\n');
    out += QStringLiteral(R"(<filter id="glow" filterUnits="userSpaceOnUse" x="%1" y="%2" width="%3" height="%4" color-interpolation-filters="sRGB">)"
                          R"(<feGaussianBlur stdDeviation="%5"/></filter>)")
               .arg(a.left())
               .arg(a.top())
               .arg(a.width())
               .arg(a.height())
               .arg(num(LinkCurve::kGlowSigma))
           + QChar(u'\n');
    const QList<LinkPicture> links = linksOf(map);
    for (int i = 0; i < links.size(); ++i) {
        const LinkCurve &c = links[i].curve;
        out += QStringLiteral(R"(<path id="link-%1" d="M%2 %3Q%4 %5 %6 %7"/>)")
                   .arg(i)
                   .arg(num(c.from.x()), num(c.from.y()), num(c.control.x()), num(c.control.y()), num(c.to.x()),
                        num(c.to.y()))
               + QChar(u'\n');
    }
    out += QStringLiteral("</defs>\n");

    out += QStringLiteral(R"(<rect x="%1" y="%2" width="%3" height="%4")")
               .arg(a.left())
               .arg(a.top())
               .arg(a.width())
               .arg(a.height())
           + colourAttr("fill", QColor(palette.background.rgb())) + QStringLiteral("/>\n");

    const auto xs = gridLines(a.left(), a.left() + a.width());
    const auto ys = gridLines(a.top(), a.top() + a.height());
    if (!xs.isEmpty() && !ys.isEmpty()) {
        for (const bool major : {false, true}) {
            QString d;
            for (const auto &[x, isMajor] : xs)
                if (isMajor == major)
                    d += QStringLiteral("M%1 %2V%3").arg(num(x)).arg(a.top()).arg(a.top() + a.height());
            for (const auto &[y, isMajor] : ys)
                if (isMajor == major)
                    d += QStringLiteral("M%1 %2H%3").arg(a.left()).arg(num(y)).arg(a.left() + a.width());
            if (!d.isEmpty())
                out += QStringLiteral(R"(<path class="grid" d="%1" fill="none" stroke-width="1")").arg(d)
                       + colourAttr("stroke", major ? look.gridMajor : look.gridMinor) + QStringLiteral("/>\n");
        }
        out += QStringLiteral(R"(<circle cx="0" cy="0" r="%1")").arg(num(kOriginDot))
               + colourAttr("fill", look.gridMajor) + QStringLiteral("/>\n");
    }

    if (!links.isEmpty()) {
        for (const bool glow : {true, false}) {
            out += glow ? QStringLiteral(R"x(<g filter="url(#glow)" fill="none" stroke-width="%1")x")
                                  .arg(num(LinkCurve::kGlowWidth))
                              + colourAttr("stroke", look.glow)
                        : QStringLiteral(R"(<g fill="none" stroke-width="%1")").arg(num(LinkCurve::kLineWidth))
                              + colourAttr("stroke", look.line);
            out += QStringLiteral(R"( stroke-linecap="round">)") + QChar(u'\n');
            for (int i = 0; i < links.size(); ++i) {
                // A link's own colour on its use of the curve, which has none.
                const QString &color = links[i].color;
                const QString own = NodeStyle::hue(color).isValid()
                                        ? colourAttr("stroke", glow ? look.glowIn(color) : look.lineIn(color))
                                        : QString();
                out += QStringLiteral(R"(<use xlink:href="#link-%1"%2/>)").arg(i).arg(own) + QChar(u'\n');
            }
            out += QStringLiteral("</g>\n");
        }
        QString arrows;
        for (const LinkPicture &l : links)
            for (const LinkCurve::Arrow &a : l.arrows())
                arrows += QStringLiteral(R"(<path d="M%1 %2L%3 %4L%5 %6Z")")
                              .arg(num(a.tip.x()), num(a.tip.y()), num(a.left.x()), num(a.left.y()), num(a.right.x()),
                                   num(a.right.y()))
                          + colourAttr("fill", look.arrowIn(l.color)) + QStringLiteral("/>\n");
        if (!arrows.isEmpty())
            out += QStringLiteral("<g class=\"arrows\">\n") + arrows + QStringLiteral("</g>\n");
        const auto labels = labelsOf(links);
        if (!labels.isEmpty()) {
            out += QStringLiteral(R"(<g class="labels" font-family="%1, sans-serif" font-size="%2" font-weight="500">)")
                       .arg(xmlText(QFontInfo(labelFont()).family()), num(kLabelPixelSize))
                   + QChar(u'\n');
            for (const auto &[label, color] : labels) {
                const QRectF b = label.box.adjusted(0.5, 0.5, -0.5, -0.5);
                out += QStringLiteral(R"(<rect x="%1" y="%2" width="%3" height="%4" rx="%5" stroke-width="1")")
                           .arg(num(b.left()), num(b.top()), num(b.width()), num(b.height()), num(b.height() / 2))
                       + colourAttr("fill", look.surface) + colourAttr("stroke", look.labelBorder(color))
                       + QStringLiteral("/>");
                out += QStringLiteral(R"(<text x="%1" y="%2" xml:space="preserve")")
                           .arg(num(label.baseline.x()), num(label.baseline.y()))
                       + colourAttr("fill", look.node.text) + QStringLiteral(">%1</text>\n").arg(xmlText(label.text));
            }
            out += QStringLiteral("</g>\n");
        }
    }

    // Each node whole, in the map's order: its box with the shadow, then its
    // text, in a group placed at the box's corner.
    const double baseline = NodeLabel::baseline(font);
    const double half = NodeStyle::kBorderWidth / 2;
    out += QStringLiteral(R"(<g font-family="%1, sans-serif" font-size="13" font-weight="600" letter-spacing="0.1")")
               .arg(xmlText(QFontInfo(font).family()))
           + colourAttr("fill", look.node.text) + QStringLiteral(">\n");
    int clips = 0;
    const qsizetype count = map.nodes.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i % kReportEvery == kReportEvery - 1 && !report(progress, 0.1 + 0.9 * double(i) / double(count)))
            return {};
        const MapNode &n = map.nodes[i];
        if (!drawable(n))
            continue;
        const QRectF box = boxOf(n);
        const double radius = NodeStyle::drawnRadius(box.width(), box.height());
        out += QStringLiteral(R"x(<g transform="translate(%1 %2)">)x").arg(num(box.left()), num(box.top()));
        // The border lies inside the box, as on the canvas.
        out +=
            QStringLiteral(R"x(<rect class="node" x="%1" y="%1" width="%2" height="%3" rx="%4")x"
                           R"x( fill="url(#box-%5)" stroke-width="%6" filter="url(#shadow)")x")
                .arg(num(half), num(std::max(0.0, box.width() - 2 * half)), num(std::max(0.0, box.height() - 2 * half)),
                     num(std::max(0.0, radius - half)), boxFill(n, box), num(NodeStyle::kBorderWidth))
            + colourAttr("stroke", look.nodeIn(n.color).border) + QStringLiteral("/>");
        const NodeLabel label = labelOf(n, box);
        if (!label.lines.isEmpty()) {
            const QRectF area = NodeStyle::textArea(QRectF(QPointF(0, 0), box.size()));
            QString clip;
            if (label.overflows()) {
                // A box lower than a line: its text is clipped to the text area.
                const QRectF c = area.adjusted(-NodeLabel::kInkSlack, 0, NodeLabel::kInkSlack, 0);
                out += QStringLiteral(R"(<clipPath id="text-%1"><rect x="%2" y="%3" width="%4" height="%5"/></clipPath>)")
                           .arg(clips)
                           .arg(num(c.left()), num(c.top()), num(std::max(0.0, c.width())),
                                num(std::max(0.0, c.height())));
                clip = QStringLiteral(R"x( clip-path="url(#text-%1)")x").arg(clips++);
            }
            out += QStringLiteral(R"(<text text-anchor="middle" xml:space="preserve"%1>)").arg(clip);
            for (const NodeLabel::Line &line : label.lines)
                out += QStringLiteral(R"(<tspan x="%1" y="%2">%3</tspan>)")
                           .arg(num(area.left() + line.x + line.width / 2), num(area.top() + line.top + baseline),
                                xmlText(line.text));
            out += QStringLiteral("</text>");
        }
        out += QStringLiteral("</g>\n");
    }
    out += QStringLiteral("</g>\n</svg>\n");
    return out.toUtf8();
}

namespace {

// A point is 1/72 inch, a map unit a screen pixel at zoom 1 (1/96 inch):
// a page of the map's own size shows it as large as the screen does, up to
// the largest page PDF readers take (200 inches).
constexpr double kPointsPerUnit = 0.75;
constexpr double kMaxPageSide = 14400;
// A4 pages keep a margin for the printer; the map fills them, however small.
constexpr double kA4Margin = 28;

QSizeF a4Points(bool landscape) {
    const QSizeF s = QPageSize(QPageSize::A4).size(QPageSize::Point);
    return landscape ? s.transposed() : s;
}

// A box's soft shadow as one picture per size and corner, reused by every
// box of that size (the PDF keeps one copy of it).
class ShadowPictures {
public:
    ShadowPictures(const QColor &colour) : m_colour(colour) {}

    // The picture and where it lies for `box`.
    QPair<QImage, QRectF> of(const QRectF &box) {
        const double radius = NodeStyle::drawnRadius(box.width(), box.height());
        const QString key = num(box.width()) + u'x' + num(box.height());
        auto found = m_pictures.find(key);
        if (found == m_pictures.end()) {
            // Fewer pixels where a map has many sizes of box.
            const double k = m_pictures.size() < 64 ? 2 : 1;
            const int radiusPx = std::max(0, int(std::floor(radius * k + 0.5)));
            int pad = 0;
            const QImage patch =
                SoftShadow::patch(m_colour, SoftShadow::sigmaFor(NodeStyle::kShadowBlur) * k, radiusPx, &pad);
            const QSize size(int(std::ceil(box.width() * k)) + 2 * pad, int(std::ceil(box.height() * k)) + 2 * pad);
            QImage picture(size, QImage::Format_ARGB32_Premultiplied);
            if (picture.isNull() || size.width() > 8192 || size.height() > 8192)
                return {};
            picture.fill(Qt::transparent);
            {
                QPainter p(&picture);
                drawNinePatch(p, QRectF(QPointF(0, 0), QSizeF(size)), patch, pad + radiusPx);
            }
            found = m_pictures.insert(key, {picture, k, double(pad)});
        }
        const Picture &pic = *found;
        const QSizeF size = QSizeF(pic.image.size()) / pic.scale;
        const QPointF corner =
            box.topLeft() + QPointF(0, NodeStyle::kShadowDrop) - QPointF(pic.pad, pic.pad) / pic.scale;
        return {pic.image, QRectF(corner, size)};
    }

private:
    struct Picture {
        QImage image;
        double scale;
        double pad;
    };
    QColor m_colour;
    QHash<QString, Picture> m_pictures;
};

} // namespace

PdfGrid pdfGrid(QSize area, int count) {
    count = std::clamp(count, 1, kMaxPdfPages);
    const double w = std::max(1, area.width()), h = std::max(1, area.height());
    PdfGrid best;
    best.scale = -1;
    double bestMismatch = 0;
    for (int columns = 1; columns <= count; ++columns) {
        if (count % columns != 0)
            continue;
        const int rows = count / columns;
        for (const bool landscape : {false, true}) {
            const QSizeF page = a4Points(landscape) - QSizeF(2 * kA4Margin, 2 * kA4Margin);
            const double scale = std::min(columns * page.width() / w, rows * page.height() / h);
            // Of equals, the shape nearest the map's.
            const double mismatch = std::abs(std::log(columns * page.width() / (rows * page.height()) / (w / h)));
            if (scale > best.scale * (1 + 1e-9) || (scale > best.scale * (1 - 1e-9) && mismatch < bestMismatch)) {
                best = {columns, rows, landscape, scale};
                bestMismatch = mismatch;
            }
        }
    }
    return best;
}

QByteArray pdf(const Corvala &map, const ExportPalette &palette, const PdfPages &pages, const Progress &progress) {
    const QRect a = area(map);
    const Look look(palette);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One device unit a point.
    writer.setResolution(72);
    writer.setTitle(map.title);
    writer.setCreator(QStringLiteral("Corvala"));

    PdfGrid grid;
    QSizeF page;
    double margin = 0;
    if (pages.a4) {
        grid = pdfGrid(a.size(), pages.count);
        page = a4Points(grid.landscape);
        margin = kA4Margin;
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                         grid.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    } else {
        grid.scale = std::min(kPointsPerUnit, kMaxPageSide / std::max(1, std::max(a.width(), a.height())));
        page = QSizeF(a.size()) * grid.scale;
        writer.setPageLayout(QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF()));
    }
    const double s = grid.scale;
    // The map centred on the grid of pages' printable parts, put together.
    const QSizeF cell = page - QSizeF(2 * margin, 2 * margin);
    const QPointF offset((grid.columns * cell.width() - a.width() * s) / 2,
                         (grid.rows * cell.height() - a.height() * s) / 2);

    const QList<LinkPicture> links = linksOf(map);
    const auto labels = labelsOf(links);
    QList<QPainterPath> paths;
    for (const LinkPicture &l : links)
        paths.append(l.curve.path<QPainterPath>());
    // The glow as pictures of the whole map, one per colour, shared by the
    // pages; a few pixels a unit are plenty for a blur this soft.
    QList<GlowLayer> glows;
    const double glowScale = std::min(0.5, 2000.0 / std::max(1, std::max(a.width(), a.height())));
    for (const auto &[color, group] : byColour(links, paths)) {
        glows.append(glowLayer(group, look.glowIn(color), a, glowScale, [&] { return report(progress, 0); }));
        if (!report(progress, 0))
            return {};
    }
    ShadowPictures shadows(look.node.shadow);
    const auto xs = gridLines(a.left(), a.left() + a.width());
    const auto ys = gridLines(a.top(), a.top() + a.height());
    const int count = grid.columns * grid.rows;

    QPainter p;
    if (!p.begin(&writer))
        return {};
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    for (int index = 0; index < count; ++index) {
        const int column = index % grid.columns, row = index / grid.columns;
        if (index > 0 && !writer.newPage())
            return {};
        p.resetTransform();
        p.setClipping(false);
        p.fillRect(QRectF(QPointF(0, 0), page), QColor(palette.background.rgb()));
        const QRectF printable(QPointF(margin, margin), cell);
        p.setClipRect(printable);
        p.translate(margin - column * cell.width() + offset.x(), margin - row * cell.height() + offset.y());
        p.scale(s, s);
        p.translate(-a.left(), -a.top());
        // What of the map this page shows, and a little around it.
        const QRectF shown = p.transform().inverted().mapRect(printable).adjusted(-kMargin, -kMargin, kMargin, kMargin);
        const auto done = [&](double part) { return report(progress, (index + part) / count); };

        if (!xs.isEmpty() && !ys.isEmpty()) {
            for (const bool major : {false, true}) {
                QPainterPath lines;
                for (const auto &[x, isMajor] : xs)
                    if (isMajor == major && x >= shown.left() && x <= shown.right()) {
                        lines.moveTo(x, std::max<double>(a.top(), shown.top()));
                        lines.lineTo(x, std::min<double>(a.top() + a.height(), shown.bottom()));
                    }
                for (const auto &[y, isMajor] : ys)
                    if (isMajor == major && y >= shown.top() && y <= shown.bottom()) {
                        lines.moveTo(std::max<double>(a.left(), shown.left()), y);
                        lines.lineTo(std::min<double>(a.left() + a.width(), shown.right()), y);
                    }
                p.strokePath(lines, QPen(major ? look.gridMajor : look.gridMinor, 1, Qt::SolidLine, Qt::FlatCap));
            }
            p.setPen(Qt::NoPen);
            p.setBrush(look.gridMajor);
            p.drawEllipse(QPointF(0, 0), kOriginDot, kOriginDot);
        }
        for (const GlowLayer &glow : std::as_const(glows))
            if (!glow.image.isNull())
                p.drawImage(glow.target, glow.image);
        p.setBrush(Qt::NoBrush);
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (i % kReportEvery == kReportEvery - 1 && !done(0.3 * double(i) / double(links.size())))
                return {};
            if (!links[i].curve.bounds().intersects(shown))
                continue;
            p.setPen(
                QPen(look.lineIn(links[i].color), LinkCurve::kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(paths[i]);
        }
        paintArrows(p, links, look);
        paintLabels(p, labels, look);

        const qsizetype nodes = map.nodes.size();
        for (qsizetype i = 0; i < nodes; ++i) {
            if (i % kReportEvery == kReportEvery - 1 && !done(0.3 + 0.7 * double(i) / double(nodes)))
                return {};
            const MapNode &n = map.nodes[i];
            if (!drawable(n))
                continue;
            const QRectF box = boxOf(n);
            if (!box.adjusted(-NodeStyle::shadowReach(), -NodeStyle::shadowReach(), NodeStyle::shadowReach(),
                              NodeStyle::shadowReach())
                     .intersects(shown))
                continue;
            const auto [shadow, where] = shadows.of(box);
            if (!shadow.isNull())
                p.drawImage(where, shadow);
            const NodeStyle style = look.nodeIn(n.color);
            const double radius = NodeStyle::drawnRadius(box.width(), box.height());
            QLinearGradient fill(box.topLeft(), box.bottomRight());
            fill.setColorAt(0, style.fillTop);
            fill.setColorAt(1, style.fillBottom);
            QPainterPath shape;
            shape.addRoundedRect(box, radius, radius);
            p.fillPath(shape, fill);
            const double half = NodeStyle::kBorderWidth / 2;
            QPainterPath edge;
            edge.addRoundedRect(box.adjusted(half, half, -half, -half), std::max(0.0, radius - half),
                                std::max(0.0, radius - half));
            p.strokePath(edge, QPen(style.border, NodeStyle::kBorderWidth));
            labelOf(n, box).paint(p, NodeStyle::textArea(box).topLeft(), style);
        }
        if (!done(1))
            return {};
    }
    if (!p.end())
        return {};
    return bytes;
}

// Returns an empty string on success, else a message for the user that names the file without its
// folder.
QString writeFile(const QString &path, const QByteArray &content) {
    // A picture or a canvas file is the user's own: the usual rights.
    const QString why = replaceFile(path, content, 0666);
    // From replaceFile() a null string means the file was written.
    if (why.isNull())
        return {};
    return QCoreApplication::translate("MapExport", "Kunde inte spara %1: %2").arg(QFileInfo(path).fileName(), why);
}

} // namespace MapExport

struct MapExporter::Job {
    std::atomic_bool cancelled{false};
    std::atomic_int permille{0};

    // On a machine with few processors the window's frames come first:
    // while one is drawn, the worker waits at its next report (a few nodes,
    // a piece of the PNG's output), until kFrameWait after the frame began
    // at most, so that a frame whose end is never told cannot hold it up.
    // There the export's drawing would otherwise take the rasteriser's turn
    // (a software rasteriser's especially), and each frame meanwhile cost
    // half as much again; with processors to spare it runs beside them.
    static inline std::atomic_bool framesFirst{QThread::idealThreadCount() <= 4};
    static constexpr auto kFrameWait = std::chrono::milliseconds(40);
    std::mutex mutex;
    std::condition_variable frameEnded;
    bool drawing = false;
    std::chrono::steady_clock::time_point began;

    void frameBegins() {
        const std::lock_guard lock(mutex);
        drawing = true;
        began = std::chrono::steady_clock::now();
    }
    void frameEnds() {
        {
            const std::lock_guard lock(mutex);
            drawing = false;
        }
        frameEnded.notify_all();
    }
    void waitForFrame() {
        std::unique_lock lock(mutex);
        frameEnded.wait_until(lock, began + kFrameWait, [this] { return !drawing || cancelled.load(); });
    }
};

MapExporter::MapExporter(QObject *parent) : QObject(parent) {
    // The worker emits no signals about progress; this timer looks at the job ten times a second,
    // so progressChanged() comes from the exporter's own thread.
    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        if (!m_job)
            return;
        const double done = m_job->permille.load() / 1000.0;
        // Both values come from whole thousandths divided by 1000, so comparing them exactly
        // works, and a standstill emits nothing.
        if (done != m_progress) {
            m_progress = done;
            emit progressChanged();
        }
    });
}

// Asks a running job to stop but does not wait for it.
MapExporter::~MapExporter() { cancel(); }

// A running export is not affected: it works on its own copy of the map.
void MapExporter::setEditor(EditorController *editor) {
    if (editor == m_editor)
        return;
    m_editor = editor;
    emit editorChanged();
}

namespace {

// The theme in force, at its target colours rather than midway in a fade.
ExportPalette currentPalette() {
    const Theme *theme = Theme::instance();
    ExportPalette palette = ExportPalette::fromTheme(CorvalaTheme::dark());
    if (!theme)
        return palette;
    palette.dark = theme->dark();
    palette.background = theme->targetColor(QStringLiteral("windowBackground"));
    palette.onSurface = theme->targetColor(QStringLiteral("onSurface"));
    palette.outline = theme->targetColor(QStringLiteral("outline"));
    palette.primary = theme->targetColor(QStringLiteral("primary"));
    palette.surface = theme->targetColor(QStringLiteral("surface"));
    return palette;
}

} // namespace

namespace {

// How the chosen kind of file is made, or nothing for an unknown kind.
MapExporter::Make maker(const QString &kind, const ExportPalette &palette, const MapExport::PdfPages &pages = {}) {
    if (kind == u"png")
        return [palette](const Corvala &map, const MapExport::Progress &progress) {
            const QImage image = MapExport::renderPng(map, palette, progress);
            return image.isNull() ? QByteArray() : MapExport::encodePng(image, progress);
        };
    if (kind == u"svg")
        return [palette](const Corvala &map, const MapExport::Progress &progress) {
            return MapExport::svg(map, palette, progress);
        };
    if (kind == u"pdf")
        return [palette, pages](const Corvala &map, const MapExport::Progress &progress) {
            return MapExport::pdf(map, palette, pages, progress);
        };
    if (kind == u"canvas")
        return [](const Corvala &map, const MapExport::Progress &) { return JsonCanvas::write(map); };
    return {};
}

// Makes the file's content and writes it, unless the job is cancelled first.
MapExporter::Outcome produce(const Corvala &map, const QString &path, const MapExporter::Make &make,
                             MapExporter::Job *job) {
    const auto progress = [job](double done) {
        if (!job)
            return true;
        job->permille.store(int(done * 1000));
        job->waitForFrame();
        return !job->cancelled.load();
    };
    QByteArray content;
    try {
        content = make(map, progress);
    } catch (const CorvalaError &e) {
        qCDebug(lcExport) << "exporting to" << path << "failed:" << e.message();
        return {e.message(), false};
    }
    if (job && job->cancelled.load())
        return {{}, true};
    if (content.isEmpty()) {
        qCDebug(lcExport) << "exporting to" << path << "failed: the picture would be too large";
        return {MapExporter::tr("Kunde inte spara %1: bilden blev för stor.")
                    .arg(QFileInfo(path).fileName()),
                false};
    }
    const QString error = MapExport::writeFile(path, content);
    if (!error.isEmpty())
        qCDebug(lcExport) << "writing" << path << "failed:" << error;
    return {error, false};
}

} // namespace

// The checks common to both ways of exporting. Returns a message, or an empty string once path and
// map are filled in.
QString MapExporter::prepare(const QUrl &file, QString *path, Corvala *map) const {
    const MapPtr current = m_editor ? m_editor->map() : nullptr;
    if (!current)
        return tr("Det finns ingen map att exportera.");
    *path = file.isLocalFile() ? file.toLocalFile() : file.scheme().isEmpty() ? file.path() : QString();
    // A file URL gives its local path and one without a scheme its path as it stands; other
    // schemes leave the path empty and are refused here.
    if (path->isEmpty())
        return tr("Kunde inte spara: välj en fil på den här datorn.");
    // A copy shares the map's lists; the editor's next change copies them
    // apart, so the worker reads a map nobody changes.
    *map = *current;
    return {};
}

// Makes and writes the file before it returns, on the caller's thread, with neither progress nor
// cancelling.
QString MapExporter::write(const QUrl &file, const Make &make) {
    QString path;
    Corvala map;
    const QString error = prepare(file, &path, &map);
    return error.isEmpty() ? produce(map, path, make, nullptr).error : error;
}

QString MapExporter::exportPng(const QUrl &file) { return write(file, maker(QStringLiteral("png"), currentPalette())); }

QString MapExporter::exportSvg(const QUrl &file) { return write(file, maker(QStringLiteral("svg"), currentPalette())); }

QString MapExporter::exportJsonCanvas(const QUrl &file) {
    return write(file, maker(QStringLiteral("canvas"), currentPalette()));
}

bool MapExporter::start(const QString &kind, const QUrl &file) {
    if (m_job)
        return false;
    Make make = maker(kind, currentPalette(), {m_pdfA4, std::clamp(m_pdfPageCount, 1, MapExport::kMaxPdfPages)});
    if (!make)
        return false;
    QString path;
    Corvala map;
    const QString error = prepare(file, &path, &map);
    if (!error.isEmpty()) {
        // Said after start() returns, as a finished export would be.
        QMetaObject::invokeMethod(this, [this, error] { emit finished(error, false); }, Qt::QueuedConnection);
        return true;
    }
    auto job = std::make_shared<Job>();
    m_job = job;
    m_progress = 0;
    // Told directly, from whichever thread draws the frames.
    for (QWindow *window : Job::framesFirst.load() ? QGuiApplication::topLevelWindows() : QWindowList())
        if (auto *quick = qobject_cast<QQuickWindow *>(window)) {
            m_frameWatch.append(connect(
                quick, &QQuickWindow::beforeFrameBegin, this, [job] { job->frameBegins(); }, Qt::DirectConnection));
            m_frameWatch.append(connect(
                quick, &QQuickWindow::afterFrameEnd, this, [job] { job->frameEnds(); }, Qt::DirectConnection));
        }
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, job] {
        watcher->deleteLater();
        if (m_job == job)
            settle(watcher->result());
    });
    // The job is shared with the worker: it outlives an exporter dropped
    // while the work goes on.
    watcher->setFuture(QtConcurrent::run(
        [map = std::move(map), path, make = std::move(make), job] { return produce(map, path, make, job.get()); }));
    m_poll.start();
    emit busyChanged();
    emit progressChanged();
    return true;
}

void MapExporter::waitForWorkers() { QThreadPool::globalInstance()->waitForDone(); }

void MapExporter::setFramesFirst(bool on) { Job::framesFirst.store(on); }

// Raises the flag and returns. The maker stops at its next progress call, and m_job stays set
// until settle() runs, so start() refuses a new export in the meantime.
void MapExporter::cancel() {
    if (m_job)
        m_job->cancelled.store(true);
}

void MapExporter::settle(const Outcome &outcome) {
    m_poll.stop();
    for (const QMetaObject::Connection &c : std::as_const(m_frameWatch))
        disconnect(c);
    m_frameWatch.clear();
    m_job.reset();
    m_progress = 0;
    emit progressChanged();
    emit busyChanged();
    emit finished(outcome.error, outcome.cancelled);
}

// Turns the map's title into a file name that can be written: forbidden characters replaced,
// leading dots removed, then cut to length.
QString MapExporter::suggestedFileName(const QString &suffix) const {
    const MapPtr map = m_editor ? m_editor->map() : nullptr;
    QString name = map ? map->title.trimmed() : QString();
    // Characters no file system takes, or that would make a path.
    for (QChar &c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'-';
    // Leading dots would hide the file on Unix: a title of "../x" has become "..-x" and ends as
    // "-x".
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Reached with no map, a blank title, or one made up of dots.
    if (name.isEmpty())
        name = Corvala::defaultTitle();
    // A file name holds at most 255 bytes: a long title is cut, by whole
    // characters, so that the default name can always be written.
    const qsizetype room = kMaxFileNameBytes - 1 - suffix.toUtf8().size();
    // Measured in UTF-8 bytes, as å takes two. With a limit of 255, the dot and the suffix
    // "canvas" leave 248 for the name.
    while (name.toUtf8().size() > room) {
        // chop() removes one UTF-16 unit; if that was the second half of a pair, the first half is
        // left over and goes too.
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    // The cut may have ended the name on a space, so it is trimmed again.
    return name.trimmed() + u'.' + suffix;
}
