// SPDX-License-Identifier: Apache-2.0

// Draws Corvala's image assets into the directory given as the first argument: logo.png,
// intro.png, and the application icon in the hicolor theme's layout (icons/hicolor/<N>x<N>/apps
// and icons/hicolor/scalable/apps). Everything is drawn here with QPainter, and the scalable
// icon is written from the same shapes, so the artwork can be redrawn or tweaked without any
// outside files.
//
//   g++ -std=c++20 -O2 -fPIC -Isrc tools/draw_assets.cpp $(pkg-config --cflags --libs Qt6Gui)
//       -o /tmp/draw_assets
//   /tmp/draw_assets assets
//
// The output is deterministic: the only randomness uses a fixed seed.

#include "ui/drawing/colour.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The brand palette: the teal seed colour, a calm indigo as the tertiary accent, a violet
// only for the upper tips of the aurora, and the splash window's background.
const QColor kTeal(0x22, 0xD3, 0xC5);
const QColor kIndigo(0x5B, 0x7C, 0xFA);
const QColor kViolet(0x8B, 0x6C, 0xF6);
const QColor kWindow(0x0B, 0x0B, 0x12);

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Three passes of a box blur approximate a Gaussian closely enough for a soft glow.
void blurAlpha(std::vector<float> &a, int w, int h, int radius) {
    std::vector<float> tmp(a.size());
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            double sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += a[y * w + std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[y * w + x] = float(sum / (2 * radius + 1));
                sum += a[y * w + std::min(x + radius + 1, w - 1)];
                sum -= a[y * w + std::max(x - radius, 0)];
            }
        }
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += tmp[std::clamp(y, 0, h - 1) * w + x];
            for (int y = 0; y < h; ++y) {
                a[y * w + x] = float(sum / (2 * radius + 1));
                sum += tmp[std::min(y + radius + 1, h - 1) * w + x];
                sum -= tmp[std::max(y - radius, 0) * w + x];
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Logo
// ---------------------------------------------------------------------------------------------

const QRectF kLogoBox(34, 196, 236, 144);

// The mark is a tiny idea map: one text-box node and two round nodes, joined by soft quadratic
// links. Shapes are few and strokes heavy so that it still reads at 28 px.
QPainterPath logoShape() {
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);

    // The "text box" node on the left, centred vertically.
    shape.addRoundedRect(kLogoBox, 46, 46);

    // Two round nodes branch off to the right; different sizes keep it from looking like a
    // symbol for "share".
    const QPointF top(398, 134);
    const QPointF bottom(414, 400);
    shape.addEllipse(top, 80, 80);
    shape.addEllipse(bottom, 58, 58);

    // Links leave the box sideways and bend gently towards each node, like links on the canvas.
    QPainterPathStroker stroker;
    stroker.setWidth(34);
    stroker.setCapStyle(Qt::RoundCap);
    const double right = kLogoBox.right() - 24;

    QPainterPath toTop;
    toTop.moveTo(right, kLogoBox.center().y() - 34);
    toTop.quadTo(QPointF(360, 236), top);
    shape.addPath(stroker.createStroke(toTop));

    QPainterPath toBottom;
    toBottom.moveTo(right, kLogoBox.center().y() + 34);
    toBottom.quadTo(QPointF(360, 300), bottom);
    shape.addPath(stroker.createStroke(toBottom));

    return shape.simplified();
}

QImage drawLogo() {
    constexpr int size = 512;
    const QPainterPath shape = logoShape();

    // Diagonal teal-to-indigo gradient across the whole mark.
    QLinearGradient fill(QPointF(60, 440), QPointF(460, 70));
    fill.setColorAt(0.0, kTeal);
    fill.setColorAt(0.45, QColor(0x2C, 0xB8, 0xE0));
    fill.setColorAt(1.0, kIndigo);

    // A faint glow under the mark, from the blurred silhouette, keeps it lifted on dark
    // headers without looking like a drop shadow.
    QImage silhouette(size, size, QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        QPainter p(&silhouette);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, Qt::white);
    }
    std::vector<float> glow(size * size);
    for (int y = 0; y < size; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(silhouette.constScanLine(y));
        for (int x = 0; x < size; ++x)
            glow[y * size + x] = qAlpha(line[x]) / 255.0f;
    }
    blurAlpha(glow, size, size, 9);

    QImage logo(size, size, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    for (int y = 0; y < size; ++y) {
        auto *line = reinterpret_cast<QRgb *>(logo.scanLine(y));
        for (int x = 0; x < size; ++x) {
            // Tint the glow along the same diagonal as the fill.
            const double t = std::clamp((x - y + 380) / 760.0, 0.0, 1.0);
            const double a = 0.22 * glow[y * size + x];
            const double r = (kTeal.redF() * (1 - t) + kIndigo.redF() * t) * a;
            const double g = (kTeal.greenF() * (1 - t) + kIndigo.greenF() * t) * a;
            const double b = (kTeal.blueF() * (1 - t) + kIndigo.blueF() * t) * a;
            line[x] = qRgba(int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5), int(a * 255 + 0.5));
        }
    }

    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, fill);

    // A soft highlight on the upper half of every shape gives a little depth while staying flat.
    QLinearGradient sheen(QPointF(0, 0), QPointF(0, size));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 46));
    sheen.setColorAt(0.6, QColor(255, 255, 255, 0));
    p.fillPath(shape, sheen);

    // Two "lines of text" cut into the box node: the one detail that says "text box".
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setPen(QPen(Qt::black, 26, Qt::SolidLine, Qt::RoundCap));
    const double lx = kLogoBox.left() + 54;
    p.drawLine(QPointF(lx, kLogoBox.top() + 52), QPointF(kLogoBox.right() - 62, kLogoBox.top() + 52));
    p.drawLine(QPointF(lx, kLogoBox.top() + 94), QPointF(lx + 76, kLogoBox.top() + 94));
    p.end();

    return logo.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------------------------
// Application icon
// ---------------------------------------------------------------------------------------------

// The desktop entry's name and the icon's (CMakeLists.txt: CORVALA_APP_ID).
const char *const kAppId = "se.corvala.corvala";

// The logo's mark on a dark tile in the window's colour, so that it stands out in a light or a
// dark launcher alike. The 512-unit frame of the logo is kept; the tile leaves the margin icon
// themes expect.
const QRectF kTile(40, 40, 432, 432);
constexpr double kTileRadius = 96;
// The mark's outline fills a box centred at (256, 256); scaled down, it sits in the tile's
// middle.
const QTransform kMarkOnTile = QTransform::fromTranslate(256, 256).scale(0.78, 0.78).translate(-256, -256);

// One flat outline, the two "lines of text" cut out of the box node, so that the PNG and the SVG
// are painted from the same path and an SVG renderer needs neither masks nor compositing. Below
// 32 px the lines would be a blur of half pixels, and the box stays whole.
QPainterPath iconMark(bool textLines = true) {
    if (!textLines)
        return kMarkOnTile.map(logoShape());
    QPainterPath lines;
    const double lx = kLogoBox.left() + 54;
    lines.moveTo(lx, kLogoBox.top() + 52);
    lines.lineTo(kLogoBox.right() - 62, kLogoBox.top() + 52);
    lines.moveTo(lx, kLogoBox.top() + 94);
    lines.lineTo(lx + 76, kLogoBox.top() + 94);
    QPainterPathStroker stroker;
    stroker.setWidth(26);
    stroker.setCapStyle(Qt::RoundCap);
    return kMarkOnTile.map(logoShape().subtracted(stroker.createStroke(lines)));
}

struct Stop {
    double at;
    QColor colour;
};

// The paints of the icon, each a gradient in the 512-unit frame.
struct IconPaint {
    QPointF from, to;
    std::vector<Stop> stops;

    QLinearGradient gradient(double scale) const {
        QLinearGradient g(from * scale, to * scale);
        for (const Stop &s : stops)
            g.setColorAt(s.at, s.colour);
        return g;
    }
};

IconPaint tilePaint() {
    return {QPointF(0, kTile.top()), QPointF(0, kTile.bottom()), {{0.0, QColor(0x1E, 0x20, 0x36)}, {1.0, kWindow}}};
}

IconPaint markPaint() {
    // The logo's diagonal, carried onto the tile with the mark.
    return {kMarkOnTile.map(QPointF(60, 440)),
            kMarkOnTile.map(QPointF(460, 70)),
            {{0.0, kTeal}, {0.45, QColor(0x2C, 0xB8, 0xE0)}, {1.0, kIndigo}}};
}

IconPaint sheenPaint() {
    return {kMarkOnTile.map(QPointF(0, 0)),
            kMarkOnTile.map(QPointF(0, 512)),
            {{0.0, QColor(255, 255, 255, 46)}, {0.6, QColor(255, 255, 255, 0)}}};
}

QPainterPath tilePath() {
    QPainterPath tile;
    tile.addRoundedRect(kTile, kTileRadius, kTileRadius);
    return tile;
}

QImage drawIcon(int size) {
    const double scale = size / 512.0;
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    const QTransform toSize = QTransform::fromScale(scale, scale);
    const QPainterPath mark = toSize.map(iconMark(size >= 32));
    p.fillPath(toSize.map(tilePath()), tilePaint().gradient(scale));
    p.fillPath(mark, markPaint().gradient(scale));
    p.fillPath(mark, sheenPaint().gradient(scale));
    p.end();
    return icon.convertToFormat(QImage::Format_ARGB32);
}

QString svgNumber(double v) { return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))); }

QString svgPathData(const QPainterPath &path) {
    QStringList parts;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QString xy = svgNumber(e.x) + QLatin1Char(' ') + svgNumber(e.y);
        if (e.isMoveTo()) {
            if (i > 0)
                parts << QStringLiteral("Z");
            parts << QStringLiteral("M") + xy;
        } else if (e.isLineTo()) {
            parts << QStringLiteral("L") + xy;
        } else if (e.isCurveTo()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            parts << QStringLiteral("C") + xy + QLatin1Char(' ') + svgNumber(c2.x) + QLatin1Char(' ') + svgNumber(c2.y)
                         + QLatin1Char(' ') + svgNumber(end.x) + QLatin1Char(' ') + svgNumber(end.y);
            i += 2;
        }
    }
    parts << QStringLiteral("Z");
    return parts.join(QLatin1Char(' '));
}

QString svgGradient(const QString &id, const IconPaint &paint) {
    QString out = QStringLiteral("    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                 "x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                      .arg(id, svgNumber(paint.from.x()), svgNumber(paint.from.y()), svgNumber(paint.to.x()),
                           svgNumber(paint.to.y()));
    for (const Stop &s : paint.stops) {
        out += QStringLiteral("      <stop offset=\"%1\" stop-color=\"%2\" stop-opacity=\"%3\"/>\n")
                   .arg(svgNumber(s.at), s.colour.name(QColor::HexRgb), svgNumber(s.colour.alphaF()));
    }
    return out + QStringLiteral("    </linearGradient>\n");
}

// SVG Tiny 1.2 features only (paths, linear gradients), which every icon renderer draws.
QByteArray iconSvg() {
    const QString mark = svgPathData(iconMark());
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" "
                                 "baseProfile=\"tiny\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
                                 "  <defs>\n");
    svg += svgGradient(QStringLiteral("tile"), tilePaint());
    svg += svgGradient(QStringLiteral("mark"), markPaint());
    svg += svgGradient(QStringLiteral("sheen"), sheenPaint());
    svg += QStringLiteral("  </defs>\n");
    svg += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" ry=\"%5\" "
                          "fill=\"url(#tile)\"/>\n")
               .arg(svgNumber(kTile.x()), svgNumber(kTile.y()), svgNumber(kTile.width()), svgNumber(kTile.height()),
                    svgNumber(kTileRadius));
    svg += QStringLiteral("  <path fill=\"url(#mark)\" fill-rule=\"evenodd\" d=\"%1\"/>\n").arg(mark);
    svg += QStringLiteral("  <path fill=\"url(#sheen)\" fill-rule=\"evenodd\" d=\"%1\"/>\n").arg(mark);
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

bool writeIcons(const QDir &dir) {
    const QString name = QString::fromLatin1(kAppId);
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("icons/hicolor/%1x%1/apps").arg(size);
        if (!dir.mkpath(folder)
            || !drawIcon(size).save(dir.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png")), "PNG", 0))
            return false;
    }
    const QString folder = QStringLiteral("icons/hicolor/scalable/apps");
    if (!dir.mkpath(folder))
        return false;
    QSaveFile svg(dir.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".svg")));
    return svg.open(QIODevice::WriteOnly) && svg.write(iconSvg()) >= 0 && svg.commit();
}

// ---------------------------------------------------------------------------------------------
// Intro picture
// ---------------------------------------------------------------------------------------------

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb toRgb(const QColor &c) { return {c.redF(), c.greenF(), c.blueF()}; }

// One aurora curtain: a glowing lower edge that wanders across the sky, with rays that hang
// above it and fade upwards. Real aurora shifts colour with height, so each curtain blends
// from its edge colour to a second colour towards the top of its rays.
struct Curtain {
    double y0, slope;           // lower edge: y0 + slope * u ...
    double amp1, freq1, phase1; // ... plus two slow waves
    double amp2, freq2, phase2;
    double softness;  // how far the glow spills below the edge
    double rayHeight; // how high the rays reach, as a fraction of the height
    double from, to;  // where along u the curtain fades in and out
    double strength;
    Rgb edgeColour, topColour;
};

// Smooth 1-D value noise in [0, 1] with a fixed seed, for the aurora's rays.
class Noise1D {
public:
    explicit Noise1D(unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> uni(0.0, 1.0);
        for (double &v : m_values)
            v = uni(rng);
    }
    double operator()(double x) const {
        const double f = std::floor(x);
        const int i = int(f) & 255;
        const double t = x - f;
        const double s = t * t * (3.0 - 2.0 * t);
        return m_values[i] * (1 - s) + m_values[(i + 1) & 255] * s;
    }
    double fractal(double x) const {
        return 0.55 * (*this)(x) + 0.30 * (*this)(x * 2.3 + 17.0) + 0.15 * (*this)(x * 5.1 + 41.0);
    }

private:
    std::array<double, 256> m_values{};
};

void addCurtain(Rgb &c, const Curtain &k, const Noise1D &noise, double u, double v) {
    const double edge =
        k.y0 + k.slope * u + k.amp1 * std::sin(u * k.freq1 + k.phase1) + k.amp2 * std::sin(u * k.freq2 + k.phase2);
    const double d = v - edge;
    // Rays lean slightly, as if the curtain were seen a little from the side.
    const double ru = u + 0.08 * d;
    // Ray lengths and brightness vary slowly along the curtain; the finer noise gives the
    // streaks, kept moderate in contrast so they read as light rather than stripes.
    const double height = k.rayHeight * (0.6 + 0.7 * noise(ru * 6.0 + k.phase1 * 10));
    const double knots = 0.45 + 0.55 * noise.fractal(u * 4.0 + k.phase2 * 10);
    const double streaks = 0.45 + 0.75 * noise.fractal(ru * 60.0 + k.phase1 * 20);
    double profile, mix;
    if (d >= 0) {
        profile = std::exp(-(d * d) / (k.softness * k.softness));
        mix = 0;
    } else {
        profile = std::exp(d / height);
        mix = 1.0 - std::exp(d / (height * 0.8));
        profile *= 1.0 + (streaks - 1.0) * smoothstep(0.0, 0.04, -d);
    }
    const double along = smoothstep(k.from, k.from + 0.25, u) * (1.0 - smoothstep(k.to - 0.25, k.to, u));
    const double a = k.strength * profile * knots * along;
    c.r += a * (k.edgeColour.r * (1 - mix) + k.topColour.r * mix);
    c.g += a * (k.edgeColour.g * (1 - mix) + k.topColour.g * mix);
    c.b += a * (k.edgeColour.b * (1 - mix) + k.topColour.b * mix);
}

// The sky: dark base, aurora curtains and a few broad glows, computed per pixel in floating
// point so the gradients stay smooth before dithering.
std::vector<Rgb> drawSky(int w, int h) {
    std::vector<Rgb> sky(std::size_t(w) * h);
    const Rgb base = toRgb(kWindow);
    const Rgb teal = toRgb(kTeal);
    const Rgb indigo = toRgb(kIndigo);
    const Rgb violet = toRgb(kViolet);

    // A bright teal curtain sweeping down from the upper left, an indigo one further back to
    // the right, and a faint teal echo high on the right to balance the composition.
    const std::array<Curtain, 3> curtains = {{
        {0.42, -0.14, 0.080, 4.6, 0.9, 0.025, 11.0, 0.3, 0.040, 0.22, -0.2, 1.05, 0.34, teal, indigo},
        {0.28, -0.04, 0.050, 3.7, 2.6, 0.020, 9.0, 1.9, 0.050, 0.17, 0.30, 1.25, 0.26, indigo, violet},
        {0.16, 0.02, 0.030, 6.0, 4.1, 0.015, 13.0, 0.7, 0.040, 0.11, 0.55, 1.20, 0.12, teal, indigo},
    }};
    const Noise1D noise(7u);

    for (int y = 0; y < h; ++y) {
        const double v = double(y) / h;
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            Rgb c = base;
            for (const Curtain &k : curtains)
                addCurtain(c, k, noise, u, v);

            // Broad glows: teal at the upper left, indigo at the upper right.
            const double dx = (u - 0.20) / 0.55, dy = (v - 0.15) / 0.45;
            const double ex = (u - 0.85) / 0.50, ey = (v - 0.10) / 0.45;
            const double gt = 0.06 * std::exp(-(dx * dx + dy * dy));
            const double gi = 0.08 * std::exp(-(ex * ex + ey * ey));
            c.r += teal.r * gt + indigo.r * gi;
            c.g += teal.g * gt + indigo.g * gi;
            c.b += teal.b * gt + indigo.b * gi;

            // The lower third stays quiet for the loading line: light fades out towards the
            // bottom edge, and the corners are vignetted back to the window colour.
            const double quiet = 1.0 - 0.85 * smoothstep(0.50, 0.92, v);
            const double cx = u - 0.5, cy = v - 0.42;
            const double vignette = 1.0 - 0.40 * smoothstep(0.15, 0.70, cx * cx + cy * cy * 1.5);
            const double k = quiet * vignette;
            c.r = base.r + (c.r - base.r) * k;
            c.g = base.g + (c.g - base.g) * k;
            c.b = base.b + (c.b - base.b) * k;
            // Then a shade darker than the window at the bottom and corners, for depth; it
            // stays close enough to #0B0B12 not to show an edge against the window.
            const double shade = 1.0 - 0.20 * (1.0 - k);
            c.r *= shade;
            c.g *= shade;
            c.b *= shade;
            sky[std::size_t(y) * w + x] = c;
        }
    }
    return sky;
}

struct Node {
    QPointF pos;
    bool box = false; // a text box rather than a dot
    double size = 1.0;
    double alpha = 1.0;
};

// A faint constellation of map nodes and curved links, drawn with QPainter into a 16-bit
// layer so its soft glows do not band before the final dither.
QImage drawConstellation(int w, int h) {
    QImage layer(w, h, QImage::Format_RGBA64_Premultiplied);
    layer.fill(Qt::transparent);

    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<double> uni(0.0, 1.0);

    // Nodes are scattered on a jittered grid over the upper two thirds; fewer and fainter
    // towards the bottom so the loading line below has calm space.
    std::vector<Node> nodes;
    const int cols = 9, rows = 5;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (uni(rng) < 0.22)
                continue;
            const double x = (c + 0.5 + (uni(rng) - 0.5) * 0.8) * w / cols;
            const double y = (r + 0.5 + (uni(rng) - 0.5) * 0.7) * (h * 0.70) / rows + h * 0.03;
            Node n;
            n.pos = QPointF(x, y);
            n.box = uni(rng) < 0.38;
            n.size = 0.7 + 0.6 * uni(rng);
            n.alpha = (0.55 + 0.45 * uni(rng)) * (1.0 - 0.65 * smoothstep(0.35, 0.72, y / h));
            nodes.push_back(n);
        }
    }

    auto tint = [w](double x) {
        // Teal on the left drifting to indigo on the right, matching the sky.
        const double t = smoothstep(0.15, 0.85, x / w);
        return QColor::fromRgbF(float(kTeal.redF() * (1 - t) + kIndigo.redF() * t),
                                float(kTeal.greenF() * (1 - t) + kIndigo.greenF() * t),
                                float(kTeal.blueF() * (1 - t) + kIndigo.blueF() * t));
    };

    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);

    // Link each node to its two nearest neighbours (once per pair), with a quadratic curve
    // bowed sideways like links on the canvas.
    std::vector<std::pair<int, int>> links;
    for (int i = 0; i < int(nodes.size()); ++i) {
        std::vector<std::pair<double, int>> near;
        for (int j = 0; j < int(nodes.size()); ++j) {
            if (i == j)
                continue;
            const QPointF d = nodes[j].pos - nodes[i].pos;
            near.push_back({std::hypot(d.x(), d.y()), j});
        }
        std::sort(near.begin(), near.end());
        const int k = uni(rng) < 0.5 ? 1 : 2;
        for (int n = 0; n < k && n < int(near.size()); ++n) {
            const int a = std::min(i, near[n].second), b = std::max(i, near[n].second);
            if (std::find(links.begin(), links.end(), std::make_pair(a, b)) == links.end())
                links.push_back({a, b});
        }
    }
    for (const auto &[a, b] : links) {
        const QPointF pa = nodes[a].pos, pb = nodes[b].pos;
        const QPointF mid = (pa + pb) / 2;
        const QPointF d = pb - pa;
        const double bow = (uni(rng) < 0.5 ? -1 : 1) * (0.14 + 0.12 * uni(rng));
        const QPointF ctrl = mid + QPointF(-d.y(), d.x()) * bow;
        QPainterPath path;
        path.moveTo(pa);
        path.quadTo(ctrl, pb);
        const double alpha = 0.5 * std::min(nodes[a].alpha, nodes[b].alpha);
        QLinearGradient g(pa, pb);
        g.setColorAt(0, Colour::withAlpha(tint(pa.x()), 0.20 * alpha));
        g.setColorAt(0.5, Colour::withAlpha(tint(mid.x()), 0.32 * alpha));
        g.setColorAt(1, Colour::withAlpha(tint(pb.x()), 0.20 * alpha));
        p.setPen(QPen(QBrush(g), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    for (const Node &n : nodes) {
        const QColor col = tint(n.pos.x());
        // A soft halo behind every node.
        const double haloR = (n.box ? 90 : 46) * n.size;
        QRadialGradient halo(n.pos, haloR);
        halo.setColorAt(0, Colour::withAlpha(col, 0.10 * n.alpha));
        halo.setColorAt(1, Colour::withAlpha(col, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(n.pos, haloR, haloR);

        if (n.box) {
            // A small text box: a faint rounded card with two lines of "text".
            const double bw = 118 * n.size, bh = 54 * n.size;
            const QRectF card(n.pos.x() - bw / 2, n.pos.y() - bh / 2, bw, bh);
            p.setBrush(Colour::withAlpha(col, 0.05 * n.alpha));
            p.setPen(QPen(Colour::withAlpha(col, 0.30 * n.alpha), 1.5));
            p.drawRoundedRect(card, 13 * n.size, 13 * n.size);
            p.setPen(QPen(Colour::withAlpha(col, 0.20 * n.alpha), 4.5 * n.size, Qt::SolidLine, Qt::RoundCap));
            const double lx = card.left() + 18 * n.size;
            p.drawLine(QPointF(lx, card.top() + 19 * n.size),
                       QPointF(card.right() - 20 * n.size, card.top() + 19 * n.size));
            p.drawLine(QPointF(lx, card.top() + 35 * n.size), QPointF(lx + bw * 0.42, card.top() + 35 * n.size));
        } else {
            // A dot node with a bright core.
            const double r = 5.5 * n.size;
            p.setPen(Qt::NoPen);
            p.setBrush(Colour::withAlpha(col, 0.55 * n.alpha));
            p.drawEllipse(n.pos, r, r);
            p.setBrush(Colour::withAlpha(QColor(230, 255, 252), 0.45 * n.alpha));
            p.drawEllipse(n.pos, r * 0.45, r * 0.45);
        }
    }

    // A scatter of tiny stars, mostly in the upper half, adds depth without drawing the eye.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 260; ++i) {
        const double x = uni(rng) * w;
        const double y = std::pow(uni(rng), 1.6) * h * 0.78;
        const double r = 0.6 + 1.1 * uni(rng) * uni(rng);
        const double a = (0.10 + 0.35 * uni(rng)) * (1.0 - smoothstep(0.4, 0.78, y / h));
        p.setBrush(Colour::withAlpha(QColor(210, 235, 255), a));
        p.drawEllipse(QPointF(x, y), r, r);
    }
    p.end();
    return layer;
}

QImage drawIntro() {
    constexpr int w = 1920, h = 1200;
    const std::vector<Rgb> sky = drawSky(w, h);
    const QImage layer = drawConstellation(w, h);

    // An ordered (Bayer) dither hides banding in the dark gradients and, unlike random noise,
    // repeats in a way PNG compresses well.
    static constexpr std::array<int, 16> bayer = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto *over = reinterpret_cast<const QRgba64 *>(layer.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const Rgb &s = sky[std::size_t(y) * w + x];
            const QRgba64 o = over[x];
            const double oa = o.alpha() / 65535.0;
            // Premultiplied "over" composite of the constellation on the sky.
            const double r = o.red() / 65535.0 + s.r * (1 - oa);
            const double g = o.green() / 65535.0 + s.g * (1 - oa);
            const double b = o.blue() / 65535.0 + s.b * (1 - oa);
            const double t = (bayer[(y & 3) * 4 + (x & 3)] + 0.5) / 16.0;
            auto q = [t](double c) { return std::clamp(int(std::floor(c * 255.0 + t)), 0, 255); };
            line[x] = qRgb(q(r), q(g), q(b));
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const QString logoPath = dir.filePath(QStringLiteral("logo.png"));
    const QString introPath = dir.filePath(QStringLiteral("intro.png"));
    // Maximum zlib effort: the files ship with the app.
    if (!drawLogo().save(logoPath, "PNG", 0) || !drawIntro().save(introPath, "PNG", 0)) {
        std::fprintf(stderr, "cannot write the images into %s\n", argv[1]);
        return 1;
    }
    if (!writeIcons(dir)) {
        std::fprintf(stderr, "cannot write the icons into %s\n", argv[1]);
        return 1;
    }
    std::printf("wrote %s, %s and the icons in %s\n", qPrintable(logoPath), qPrintable(introPath),
                qPrintable(dir.filePath(QStringLiteral("icons"))));
    return 0;
}
