// SPDX-License-Identifier: Apache-2.0

#include "../core/test_support.h"
#include "app_services.h"
#include "corvala_theme.h"
#include "map_export.h"
#include "models/json_canvas.h"
#include "models/link_curve.h"
#include "node_style.h"
#include "services/map_templates.h"

#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// What an SVG holds, read back with an XML reader.
struct SvgContent {
    QString error;
    int linkPaths = 0;
    int linkUses = 0;
    int nodeRects = 0;
    QStringList texts; // one per <text>, its lines joined by '\n'
    QSize size;
};

SvgContent readSvg(const QByteArray &svg) {
    SvgContent out;
    QXmlStreamReader xml(svg);
    QString *text = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            if (xml.name() == u"svg")
                out.size = QSize(attrs.value("width").toInt(), attrs.value("height").toInt());
            else if (xml.name() == u"path" && attrs.value("id").startsWith(u"link-"))
                ++out.linkPaths;
            else if (xml.name() == u"use")
                ++out.linkUses;
            else if (xml.name() == u"rect" && attrs.value("class") == u"node")
                ++out.nodeRects;
            else if (xml.name() == u"text")
                text = &out.texts.emplace_back();
            else if (xml.name() == u"tspan" && text) {
                if (!text->isEmpty())
                    *text += u'\n';
                *text += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"text") {
            text = nullptr;
        }
    }
    if (xml.hasError())
        out.error = xml.errorString();
    return out;
}

ExportPalette palette(bool dark) {
    return ExportPalette::fromTheme(dark ? CorvalaTheme::dark() : CorvalaTheme::light());
}

// A map with every look a link and a node can have: a tinted node, a
// coloured link with a label and arrowheads at both ends, a plain link with
// one at its end, and a label too long for its pill.
Corvala lookMap() {
    Corvala map = *Corvala::empty("Utseende");
    map.nodes = {node("a", -260, 0, 140, 64, "Röd nod"), node("b", 260, 0, 140, 64, "Blå"),
                 node("c", 0, 260, 140, 64, "Vanlig")};
    map.nodes[0].color = "1";
    map.nodes[1].color = "#3366cc";
    MapEdge ab{"a", "b"};
    ab.label = "leder till";
    ab.color = "4";
    ab.fromEnd = MapEdge::kArrow;
    ab.toEnd = MapEdge::kArrow;
    MapEdge bc{"b", "c"};
    bc.toEnd = MapEdge::kArrow;
    bc.label = QStringLiteral("en mycket lång etikett som inte får plats på sin lilla bakgrund");
    map.edges = {ab, bc, {"c", "a"}};
    return map;
}

// The colours the canvas gives nodes and links, as the pictures should.
struct Look {
    NodeStyle node;
    QColor line;
    bool dark;
    explicit Look(const ExportPalette &p)
        : node(NodeStyle::of(p.dark, p.outline, p.primary, p.primary, p.onSurface)), line(p.primary), dark(p.dark) {
        line.setAlphaF(0.85f);
    }
    QColor arrowIn(const QString &color) const {
        QColor c = NodeStyle::linkColor(color, line, dark);
        c.setAlphaF(1);
        return c;
    }
};

// Where to leave the pictures made, to look at them (unset: nowhere).
void keep(const QString &name, const QByteArray &content) {
    const QString dir = qEnvironmentVariable("CORVALA_EXPORT_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        MapExport::writeFile(QDir(dir).filePath(name), content);
}

// Runs one of poppler's tools on a file and gives its output.
QString poppler(const QString &tool, const QStringList &args) {
    QProcess run;
    run.start(tool, args);
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, run.errorString());
    return QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace

class TestMapExport : public QObject {
    Q_OBJECT

private slots:
    void pictureAreaAndPngSize_data() {
        QTest::addColumn<int>("templateIndex");
        for (int i = 0; i < MapTemplates::all().size(); ++i)
            QTest::newRow(qPrintable(MapTemplates::all()[i].name)) << i;
    }
    void pictureAreaAndPngSize() {
        QFETCH(int, templateIndex);
        const MapPtr map = MapTemplates::all()[templateIndex].builder();
        const QRect area = MapExport::area(*map);
        // Every box inside, with the margin around the outermost.
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const MapNode &n : map->nodes) {
            left = std::min(left, n.x - n.w / 2);
            right = std::max(right, n.x + n.w / 2);
            top = std::min(top, n.y - n.h / 2);
            bottom = std::max(bottom, n.y + n.h / 2);
        }
        QVERIFY(area.left() <= left - MapExport::kMargin && area.left() > left - MapExport::kMargin - 12);
        QVERIFY(area.top() <= top - MapExport::kMargin && area.top() > top - MapExport::kMargin - 12);
        QVERIFY(area.left() + area.width() >= right + MapExport::kMargin);
        QVERIFY(area.top() + area.height() >= bottom + MapExport::kMargin);

        const QImage png = MapExport::renderPng(*map, palette(true));
        QCOMPARE(png.size(), area.size() * 2);
        QCOMPARE(readSvg(MapExport::svg(*map, palette(true))).size, area.size());
    }

    void hugeMapsGetASmallerScale() {
        Corvala map = *Corvala::empty("Stor");
        map.nodes = {node("a", -5000, 0), node("b", 5000, 0)};
        const QRect area = MapExport::area(map);
        const QImage png = MapExport::renderPng(map, palette(false));
        QVERIFY(!png.isNull());
        QVERIFY(png.width() <= MapExport::kMaxPngSide && png.height() <= MapExport::kMaxPngSide);
        const double scale = MapExport::pngScale(area.size());
        QVERIFY(scale < 2);
        QVERIFY(qAbs(png.width() - area.width() * scale) <= 1 && qAbs(png.height() - area.height() * scale) <= 1);
    }

    void svgIsWellFormedVectorOutput() {
        Corvala map = *Corvala::empty("Titel <&> \"med\" 'tecken'");
        map.nodes = {node("a", 0, 0, 600, 64, "Ett <b>fett</b> & \"citat\" 'här'"),
                     node("b", 300, 100, 140, 100, "rad ett\nrad två"),
                     node("c", -300, 100, 600, 64, QStringLiteral("styr\x01tecken\x1F och \xFFFE borta")),
                     node("d", 0, 300)};
        map.edges = {{"a", "b"}, {"a", "c"}, {"c", "d"}, {"d", "saknas"}, {"b", "a"}};
        const QByteArray svg = MapExport::svg(map, palette(true));
        const SvgContent content = readSvg(svg);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // Paths for the four links drawn, each used for glow and line.
        QCOMPARE(content.linkPaths, 4);
        QCOMPARE(content.linkUses, 8);
        QCOMPARE(content.nodeRects, 4);
        QVERIFY(!svg.contains("<image"));
        QCOMPARE(content.texts,
                 (QStringList{"Ett <b>fett</b> & \"citat\" 'här'", "rad ett\nrad två", "styrtecken och  borta"}));
        QVERIFY(svg.contains("<title>Titel &lt;&amp;&gt; &quot;med&quot; &apos;tecken&apos;</title>"));
    }

    // The one layout of a node's text, which the canvas, the selected node's
    // view and the exports all draw.
    void textWrapsInsideTheBoxAndElides() {
        const QFontMetricsF metrics(NodeStyle::font());
        const auto area = [](double w, double h) { return NodeStyle::textArea(QRectF(0, 0, w, h)).size(); };
        const NodeLabel one = NodeLabel::layout("kort", area(140, 64));
        QCOMPARE(one.lines.size(), 1);
        QVERIFY(qAbs(one.lines[0].x + one.lines[0].width / 2 - (140 - 28) / 2.0) < 1e-9); // centred
        const NodeLabel empty = NodeLabel::layout("", area(140, 64));
        QVERIFY(empty.hint);
        QCOMPARE(empty.lines.size(), 1);
        QCOMPARE(empty.lines[0].text, QStringLiteral("Skriv…"));
        // A node of the standard height holds two lines of 13 × 1.35 px; a
        // third ends the second with an ellipsis.
        const NodeLabel two = NodeLabel::layout("rad ett\nrad två", area(140, 64));
        QCOMPARE(two.lines.size(), 2);
        QCOMPARE(two.lines[0].text, QStringLiteral("rad ett"));
        QCOMPARE(two.lines[1].text, QStringLiteral("rad två"));
        QCOMPARE(two.lines[1].top - two.lines[0].top, std::round(13 * 1.35 * 64) / 64);
        const NodeLabel three = NodeLabel::layout("rad ett\nrad två\nrad tre", area(140, 64));
        QCOMPARE(three.lines.size(), 2);
        QVERIFY(three.cut);
        QCOMPARE(three.lines[1].text, QStringLiteral("rad två") + QChar(0x2026));

        const QString words = QStringLiteral("Ett par ord som inte ryms på en rad i en smal nod");
        const NodeLabel wrapped = NodeLabel::layout(words, area(140, 200));
        QVERIFY(wrapped.lines.size() > 2);
        QStringList texts;
        for (const auto &line : wrapped.lines) {
            QVERIFY(line.width <= 140 - 28 + 0.5);
            texts.append(line.text);
        }
        QCOMPARE(texts.join(u' '), words);

        // More than fits: the last line that fits ends in an ellipsis, and
        // nothing leaves the text area.
        const NodeLabel elided = NodeLabel::layout(words + u' ' + words + u' ' + words, area(140, 64));
        QVERIFY(elided.lines.last().text.endsWith(QChar(0x2026)));
        QVERIFY(!elided.overflows());
        // A paragraph of a million characters costs no more than a short one.
        const NodeLabel huge = NodeLabel::layout(QString(1'000'000, u'x'), area(140, 64));
        QCOMPARE(huge.lines.size(), 2);
        QVERIFY(huge.lines[1].text.endsWith(QChar(0x2026)) && huge.lines[1].width <= 140 - 28);
    }

    // Boxes of any height the file allows: a box lower than a line shows
    // its first line centred and clipped; with no text area, no text.
    void lowBoxesClipTheirText_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("two lines") << 64.0 << 2 << false;
        QTest::newRow("one line exactly") << 20 + 13 * 1.35 << 1 << false;
        QTest::newRow("under a line") << 30.0 << 1 << true;
        QTest::newRow("no text area") << 20.0 << 0 << false;
        QTest::newRow("flat") << 1.0 << 0 << false;
    }
    void lowBoxesClipTheirText() {
        QFETCH(double, height);
        QFETCH(int, lines);
        QFETCH(bool, overflows);
        const QSizeF area = NodeStyle::textArea(QRectF(0, 0, 140, height)).size();
        const NodeLabel label = NodeLabel::layout(QStringLiteral("rad ett\nrad två\nrad tre"), area);
        QCOMPARE(label.lines.size(), lines);
        QCOMPARE(label.overflows(), overflows);
        if (lines)
            QVERIFY(qAbs(label.lines[0].top + NodeStyle::kLineHeight * lines / 2 - area.height() / 2) < 1e-6);
        // The export and the canvas paint the same clipped line: nothing
        // of it lands outside the box's text area.
        Corvala map = *Corvala::empty("m");
        map.nodes = {node("a", 0, 0, 140, height, "rad ett\nrad två\nrad tre")};
        const QImage png = MapExport::renderPng(map, palette(true));
        const QRect a = MapExport::area(map);
        const double s = MapExport::pngScale(a.size());
        const QRectF box = QRectF(-70, -height / 2, 140, height);
        const QRectF text = NodeStyle::textArea(box).adjusted(-2, 0, 2, 0);
        const QColor ink = palette(true).onSurface;
        int inkOutside = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                const QPointF at(a.left() + (x + 0.5) / s, a.top() + (y + 0.5) / s);
                if (text.adjusted(-1, -1, 1, 1).contains(at))
                    continue;
                const QColor c = png.pixelColor(x, y);
                // Inside the border, text is the only light ink on a dark map.
                if (c.lightness() > ink.lightness() / 2 && box.adjusted(2, 2, -2, -2).contains(at))
                    ++inkOutside;
            }
        QCOMPARE(inkOutside, 0);
    }

    // The SVG puts each line where the canvas puts it.
    void svgTextSitsWhereTheCanvasPutsIt_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("space before the cut") << QStringLiteral("text som bryts och fortsätter efter raden");
        QTest::newRow("newline") << QStringLiteral("första\nandra");
        QTest::newRow("word longer than the box") << QStringLiteral("Donaudampfschiffahrtsgesellschaft");
        QTest::newRow("one word") << QStringLiteral("Idé");
    }
    void svgTextSitsWhereTheCanvasPutsIt() {
        QFETCH(QString, text);
        Corvala map = *Corvala::empty("m");
        map.nodes = {node("a", 10, 20, 140, 64, text)};
        const QRectF box(10 - 70, 20 - 32, 140, 64);
        const NodeLabel label = NodeLabel::layout(text, NodeStyle::textArea(box).size());
        QXmlStreamReader xml(MapExport::svg(map, palette(false)));
        QPointF origin;
        QList<std::tuple<QString, double, double>> spans;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto attrs = xml.attributes();
            if (xml.name() == u"g" && attrs.value("transform").startsWith(u"translate(")) {
                const QStringList xy = attrs.value("transform").mid(10).chopped(1).toString().split(u' ');
                origin = QPointF(xy[0].toDouble(), xy[1].toDouble());
            } else if (xml.name() == u"tspan") {
                const double x = attrs.value("x").toDouble(), y = attrs.value("y").toDouble();
                spans.append({xml.readElementText(), origin.x() + x, origin.y() + y});
            }
        }
        QCOMPARE(origin, box.topLeft());
        QCOMPARE(spans.size(), label.lines.size());
        const QPointF area = NodeStyle::textArea(box).topLeft();
        const double baseline = NodeLabel::baseline(NodeStyle::font());
        for (int i = 0; i < spans.size(); ++i) {
            const auto &[t, x, y] = spans[i];
            const NodeLabel::Line &line = label.lines[i];
            QCOMPARE(t, line.text);
            QVERIFY(qAbs(x - (area.x() + line.x + line.width / 2)) < 0.01);
            QVERIFY(qAbs(y - (area.y() + line.top + baseline)) < 0.01);
        }
    }

    // Each box's gradient runs from its own top-left to its own bottom-right
    // corner, in its own coordinates, and filters blend in sRGB.
    void svgGradientRunsCornerToCornerOfEachBox() {
        Corvala map = *Corvala::empty("m");
        map.nodes = {node("a", 0, 0, 600), node("b", 0, 200), node("c", 0, 400, 600)};
        const QByteArray svg = MapExport::svg(map, palette(true));
        QXmlStreamReader xml(svg);
        QHash<QString, QRectF> gradients;
        QStringList used;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const auto attrs = xml.attributes();
            if (xml.name() == u"linearGradient") {
                QCOMPARE(attrs.value("gradientUnits").toString(), QStringLiteral("userSpaceOnUse"));
                gradients.insert(attrs.value("id").toString(),
                                 QRectF(QPointF(attrs.value("x1").toDouble(), attrs.value("y1").toDouble()),
                                        QPointF(attrs.value("x2").toDouble(), attrs.value("y2").toDouble())));
            } else if (xml.name() == u"filter") {
                QCOMPARE(attrs.value("color-interpolation-filters").toString(), QStringLiteral("sRGB"));
            } else if (xml.name() == u"rect" && attrs.value("class") == u"node") {
                used.append(attrs.value("fill").toString());
            }
        }
        QVERIFY(!xml.hasError());
        QCOMPARE(gradients.size(), 2); // one per size
        QCOMPARE(used.size(), 3);
        QCOMPARE(used[0], used[2]);
        for (const QString &fill : used) {
            const QRectF g = gradients.value(fill.mid(5).chopped(1));
            QCOMPARE(g.topLeft(), QPointF(0, 0));
        }
        QCOMPARE(gradients.value(used[0].mid(5).chopped(1)).size(), QSizeF(600, 64));
        QCOMPARE(gradients.value(used[1].mid(5).chopped(1)).size(), QSizeF(140, 64));
    }

    // Colours, labels and arrowheads reach every picture; a map without them
    // gets none of their markup.
    void svgCarriesColoursLabelsAndArrows() {
        const Corvala map = lookMap();
        const Look want(palette(true));
        const QByteArray svg = MapExport::svg(map, palette(true));
        QVERIFY(readSvg(svg).error.isEmpty());
        QXmlStreamReader xml(svg);
        int arrows = 0;
        QStringList labels, strokes;
        QString group;
        QSet<QString> gradientStops;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == u"g")
                group.clear();
            if (!xml.isStartElement())
                continue;
            const auto attrs = xml.attributes();
            if (xml.name() == u"g" && attrs.hasAttribute("class"))
                group = attrs.value("class").toString();
            else if (xml.name() == u"path" && group == u"arrows")
                ++arrows;
            else if (xml.name() == u"text" && group == u"labels")
                labels.append(xml.readElementText());
            else if (xml.name() == u"use" && attrs.hasAttribute("stroke"))
                strokes.append(attrs.value("stroke").toString());
            else if (xml.name() == u"stop")
                gradientStops.insert(attrs.value("stop-color").toString());
        }
        QVERIFY(!xml.hasError());
        QCOMPARE(arrows, 3);
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[0], QStringLiteral("leder till"));
        QVERIFY(labels[1].endsWith(QChar(0x2026)));
        QVERIFY(labels[1].size() < map.edges[1].label.size());
        // The green link's glow and line.
        QCOMPARE(strokes.size(), 2);
        QCOMPARE(strokes[1], NodeStyle::linkColor("4", want.line, true).name());
        const NodeStyle red = want.node.tinted("1", true);
        QVERIFY(gradientStops.contains(red.fillTop.name()));
        QVERIFY(gradientStops.contains(want.node.fillTop.name()));

        Corvala plain = map;
        for (MapNode &n : plain.nodes)
            n.color.clear();
        for (MapEdge &e : plain.edges)
            e = MapEdge{e.from, e.to};
        const QByteArray plainSvg = MapExport::svg(plain, palette(true));
        for (const char *mark : {"class=\"arrows\"", "class=\"labels\"", "<use xlink:href=\"#link-0\" stroke"})
            QVERIFY2(!plainSvg.contains(mark), mark);
    }

    void pngDrawsArrowsAndReadableLabels_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void pngDrawsArrowsAndReadableLabels() {
        QFETCH(bool, dark);
        const Corvala map = lookMap();
        const QImage png = MapExport::renderPng(map, palette(dark));
        keep(QStringLiteral("look-%1.png").arg(dark ? "dark" : "light"), MapExport::encodePng(png));
        keep(QStringLiteral("look-%1.svg").arg(dark ? "dark" : "light"), MapExport::svg(map, palette(dark)));
        const QRect a = MapExport::area(map);
        const double s = MapExport::pngScale(a.size());
        const auto at = [&](QPointF mapPoint) {
            return png.pixelColor(((mapPoint - QPointF(a.topLeft())) * s).toPoint());
        };
        const Look look(palette(dark));
        const LinkCurve ab = LinkCurve::between({-260, 0}, {260, 0});
        const QRectF boxA(-330, -32, 140, 64), boxB(190, -32, 140, 64);
        // Inside each arrowhead, a little back from its tip: the arrow's colour.
        for (const auto &[box, atTo] : {std::pair(boxA, false), std::pair(boxB, true)}) {
            const LinkCurve::Arrow arrow = ab.arrowAt(box, atTo);
            const QPointF inside = (arrow.tip + arrow.left + arrow.right) / 3;
            QVERIFY2(NodeStyle::contrast(at(inside), look.arrowIn("4")) < 1.2, atTo ? "to" : "from");
        }
        // The label's backing hides the line under it; its text is there.
        const QPointF mid = ab.pointAt(0.5);
        // Above the text, where the line's glow would show without it.
        const QColor backing = at(mid + QPointF(0, -8.5));
        QVERIFY(NodeStyle::contrast(backing, palette(dark).surface) < 1.1);
        int ink = 0;
        for (int dx = -30; dx <= 30; ++dx)
            ink += NodeStyle::contrast(at(mid + QPointF(dx, 0)), palette(dark).surface) > 3;
        QVERIFY2(ink > 3, qPrintable(QString::number(ink)));
        // A red node's fill is the tinted one.
        QVERIFY(NodeStyle::contrast(at({-260, 26}), look.node.tinted("1", dark).fillBottom) < 1.1);
    }

    // One page the map's size, or as many A4 pages as chosen, the text still
    // text; landscape for a wide map.
    void pdfPagesAsChosen_data() {
        QTest::addColumn<bool>("a4");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QSizeF>("pageSize"); // in points; empty: the map's own
        const QSizeF landscape(842, 595), portrait(595, 842);
        QTest::newRow("fitted") << false << 1 << true << 1 << QSizeF();
        QTest::newRow("a4 wide") << true << 1 << true << 1 << landscape;
        QTest::newRow("a4 tall") << true << 1 << false << 1 << portrait;
        QTest::newRow("a4 four") << true << 4 << true << 4 << landscape;
        QTest::newRow("a4 three of a tall map") << true << 3 << false << 3 << QSizeF();
        QTest::newRow("more than allowed") << true << 99 << true << MapExport::kMaxPdfPages << QSizeF();
    }
    void pdfPagesAsChosen() {
        QFETCH(bool, a4);
        QFETCH(int, count);
        QFETCH(bool, wide);
        QFETCH(int, pages);
        QFETCH(QSizeF, pageSize);
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QFAIL("pdftotext is missing: scripts/setup.sh installs poppler-utils");
        Corvala map = lookMap();
        map.nodes.append(node("d", 0, -200, 260, 64, "Åäö & <tecken>"));
        if (!wide)
            for (MapNode &n : map.nodes) {
                std::swap(n.x, n.y);
                n.y *= 2;
            }
        const QByteArray pdf = MapExport::pdf(map, palette(false), {a4, count});
        QVERIFY(pdf.startsWith("%PDF-"));
        QTemporaryDir tmp;
        const QString file = tmp.filePath("karta.pdf");
        QCOMPARE(MapExport::writeFile(file, pdf), QString());
        keep(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()).replace(u' ', u'-'), pdf);

        const QString info = poppler("pdfinfo", {file});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        const QRect area = MapExport::area(map);
        if (!a4)
            pageSize = QSizeF(area.size()) * 0.75;
        const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
        QVERIFY2(size.hasMatch(), qPrintable(info));
        if (!pageSize.isEmpty()) {
            QVERIFY2(std::abs(size.captured(1).toDouble() - pageSize.width()) < 1, qPrintable(info));
            QVERIFY2(std::abs(size.captured(2).toDouble() - pageSize.height()) < 1, qPrintable(info));
        }
        if (a4 && count > 1) {
            const MapExport::PdfGrid grid = MapExport::pdfGrid(area.size(), count);
            QCOMPARE(grid.columns * grid.rows, pages);
            const QSizeF page = grid.landscape ? QSizeF(842, 595) : QSizeF(595, 842);
            QCOMPARE(grid.columns * page.width() > grid.rows * page.height(), wide);
        }

        const QString text = poppler("pdftotext", {file, "-"});
        // Over a few pages a text may be cut where one page ends: its words
        // are there; over many, words too.
        QStringList wanted{"Röd nod", "Blå", "Vanlig", "leder till", "Åäö & <tecken>"};
        if (pages > 1)
            wanted = wanted.join(u' ').split(u' ');
        if (pages > 4)
            wanted = {"Blå"};
        for (const QString &want : std::as_const(wanted))
            QVERIFY2(text.contains(want), qPrintable(want + QStringLiteral(" in: ") + text));
        // Vector: the only pictures, each with its soft mask, are the glow
        // of each colour of link (two) and the shadow of each box size (two),
        // shared by the pages.
        QCOMPARE(pdf.count("/Subtype /Image"), 2 * 4);
    }

    void pdfStopsWhenAsked() {
        Corvala map = lookMap();
        int asked = 0;
        const QByteArray none = MapExport::pdf(map, palette(true), {true, 4}, [&](double) { return ++asked < 3; });
        QVERIFY(none.isEmpty());
        QCOMPARE(asked, 3);
        double last = 0;
        QVERIFY(!MapExport::pdf(map, palette(true), {true, 4}, [&](double d) {
                     last = std::max(last, d);
                     return true;
                 }).isEmpty());
        QCOMPARE(last, 1.0);
    }

    void exportsTheEditedMapWithoutChangingIt() {
        QTemporaryDir tmp;
        AppServices services;
        await(AppServices::start(services, {.dataDir = tmp.filePath("data")}));
        MapPtr map = MapTemplates::project();
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));
        MapExporter exporter;
        exporter.setEditor(&editor);
        const QByteArray before = map->toJson();

        const QString canvas = tmp.filePath("Projekt.canvas");
        QCOMPARE(exporter.exportJsonCanvas(QUrl::fromLocalFile(canvas)), QString());
        const MapPtr back = JsonCanvas::readFile(canvas);
        QCOMPARE(back->nodes.size(), map->nodes.size());
        QCOMPARE(back->edges.size(), map->edges.size());
        QCOMPARE(back->title, QStringLiteral("Projekt"));

        QCOMPARE(exporter.exportSvg(QUrl::fromLocalFile(tmp.filePath("p.svg"))), QString());
        QVERIFY(readSvg(readFile(tmp.filePath("p.svg"))).error.isEmpty());
        QCOMPARE(exporter.exportPng(QUrl::fromLocalFile(tmp.filePath("p.png"))), QString());
        QCOMPARE(QImage(tmp.filePath("p.png")).size(), MapExport::area(*map).size() * 2);

        QCOMPARE(map->toJson(), before);
        QVERIFY(!editor.saveTimer().isActive());
        QVERIFY(!editor.canUndo());
        QCOMPARE(exporter.suggestedFileName("svg"), QStringLiteral("Projekt.svg"));
        editor.rename(QStringLiteral("../a/b: c?"));
        QCOMPARE(exporter.suggestedFileName("png"), QStringLiteral("-a-b- c-.png"));
        // A title longer than a file name may be: cut by whole characters, and
        // the default export of that map works.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        for (const QString &title : {QString(300, u'å'), QString(200, u'a') + emoji.repeated(30),
                                     QStringLiteral("Tre ") + QString(400, u'x')}) {
            editor.rename(title);
            const QString name = exporter.suggestedFileName("svg");
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.toUtf8().size())));
            QVERIFY(name.endsWith(QStringLiteral(".svg")));
            QVERIFY(title.startsWith(name.chopped(4)));
            QVERIFY(!name.back().isHighSurrogate() && !name.chopped(4).back().isHighSurrogate());
            QCOMPARE(exporter.exportSvg(QUrl::fromLocalFile(tmp.filePath(name))), QString());
        }
        editor.leave();
        (void)QTest::qWaitFor([&] { return editor.pendingSaves() == 0; }, 10000);
    }

    void failedWritesSayWhy() {
        QTemporaryDir tmp;
        AppServices services;
        await(AppServices::start(services, {.dataDir = tmp.filePath("data")}));
        MapPtr map = MapTemplates::tree();
        await(services.state->save(map));
        EditorController editor;
        MapExporter exporter;
        QCOMPARE(exporter.exportPng(QUrl::fromLocalFile(tmp.filePath("x.png"))),
                 QStringLiteral("Det finns ingen map att exportera."));
        editor.setState(services.state.get());
        editor.open(map->id);
        exporter.setEditor(&editor);

        // The reasons in Swedish, not the system's English.
        const QUrl missingDir = QUrl::fromLocalFile(tmp.filePath("finns-inte/karta.png"));
        QCOMPARE(exporter.exportPng(missingDir), QStringLiteral("Kunde inte spara karta.png: mappen finns inte"));
        QCOMPARE(exporter.exportSvg(missingDir), QStringLiteral("Kunde inte spara karta.png: mappen finns inte"));
        // A directory where the file should be.
        QVERIFY(QDir(tmp.path()).mkdir("upptagen.canvas"));
        QCOMPARE(exporter.exportJsonCanvas(QUrl::fromLocalFile(tmp.filePath("upptagen.canvas"))),
                 QStringLiteral("Kunde inte spara upptagen.canvas: det finns redan en mapp med det namnet"));
        const QString tooLong = QString(300, u'x') + QStringLiteral(".png");
        QCOMPARE(exporter.exportPng(QUrl::fromLocalFile(tmp.filePath(tooLong))),
                 QStringLiteral("Kunde inte spara %1: filnamnet är för långt").arg(tooLong));
        // No part of a failed write is left behind.
        QCOMPARE(QDir(tmp.path()).entryList(QStringList{"*.part"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(!exporter.exportSvg(QUrl("https://example.org/a.svg")).isEmpty());
        // A file that is there is replaced whole.
        const QString kept = tmp.filePath("kept.svg");
        writeFile(kept, "gammal");
        QCOMPARE(exporter.exportSvg(QUrl::fromLocalFile(kept)), QString());
        QVERIFY(readFile(kept).startsWith("<?xml"));
        editor.leave();
        (void)QTest::qWaitFor([&] { return editor.pendingSaves() == 0; }, 10000);
    }

    // The PNG's encoder asks between pieces of its output: told yes, it
    // makes the bytes it makes unasked; told no, it ends with nothing.
    void pngEncoderAsksBetweenPieces_data() {
        QTest::addColumn<int>("refuseAt");
        QTest::newRow("never") << -1;
        QTest::newRow("at once") << 1;
        QTest::newRow("later") << 4;
    }
    void pngEncoderAsksBetweenPieces() {
        QFETCH(int, refuseAt);
        // Noise, so that the output comes in many pieces.
        QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
        quint32 seed = 7;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
        }
        const QByteArray plain = MapExport::encodePng(image);
        QVERIFY(!plain.isEmpty());
        int asked = 0;
        const QByteArray got = MapExport::encodePng(image, [&](double) { return refuseAt < 0 || ++asked < refuseAt; });
        if (refuseAt < 0) {
            QCOMPARE(got, plain);
        } else {
            QVERIFY(got.isEmpty());
            QCOMPARE(asked, refuseAt);
        }
    }

    // A frame being drawn holds an export on a worker back, but a frame whose
    // end is never told does not hold it for good; the file is the same.
    void exportWaitsForFramesButNotForever() {
        QTemporaryDir tmp;
        AppServices services;
        await(AppServices::start(services, {.dataDir = tmp.filePath("data")}));
        MapPtr map = MapTemplates::blank();
        for (int i = 0; i < 300; ++i)
            map->nodes.append(node(QStringLiteral("n%1").arg(i), (i % 20) * 180, (i / 20) * 100, 140, 64,
                                   QStringLiteral("Nod %1").arg(i)));
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));
        QQuickWindow window;
        MapExporter::setFramesFirst(true);
        MapExporter exporter;
        exporter.setEditor(&editor);
        QSignalSpy finished(&exporter, &MapExporter::finished);
        QVERIFY(exporter.start("png", QUrl::fromLocalFile(tmp.filePath("w.png"))));
        emit window.beforeFrameBegin(); // and no end
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.first(), (QVariantList{QString(), false}));
        // Frames that begin and end as the worker goes.
        QVERIFY(exporter.start("png", QUrl::fromLocalFile(tmp.filePath("v.png"))));
        for (int i = 0; i < 20 && finished.count() < 2; ++i) {
            emit window.beforeFrameBegin();
            QTest::qWait(5);
            emit window.afterFrameEnd();
            QTest::qWait(5);
        }
        QVERIFY(finished.count() == 2 || finished.wait(60000));
        QCOMPARE(finished.last(), (QVariantList{QString(), false}));
        QCOMPARE(exporter.exportPng(QUrl::fromLocalFile(tmp.filePath("d.png"))), QString());
        QCOMPARE(readFile(tmp.filePath("w.png")), readFile(tmp.filePath("d.png")));
        QCOMPARE(readFile(tmp.filePath("v.png")), readFile(tmp.filePath("d.png")));
        editor.leave();
        (void)QTest::qWaitFor([&] { return editor.pendingSaves() == 0; }, 10000);
    }

    // On a worker: the same file as the direct export; a cancel, or an
    // exporter dropped mid-way, leaves no file and no part of one; a second
    // export waits for the first.
    void exportsOnAWorkerAndCancels() {
        QTemporaryDir tmp;
        AppServices services;
        await(AppServices::start(services, {.dataDir = tmp.filePath("data")}));
        MapPtr map = MapTemplates::blank();
        map->title = QStringLiteral("Stor");
        for (int i = 0; i < 2000; ++i)
            map->nodes.append(node(QStringLiteral("n%1").arg(i), (i % 50) * 180, (i / 50) * 100, 140, 64,
                                   QStringLiteral("Nod nummer %1 med lite text").arg(i)));
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));
        const QDir dir(tmp.path());
        const auto leftovers = [&] { return dir.entryList({"*.png", "*.svg", "*.part"}, QDir::Files | QDir::Hidden); };

        {
            auto exporter = std::make_unique<MapExporter>();
            exporter->setEditor(&editor);
            QSignalSpy finished(exporter.get(), &MapExporter::finished);
            QSignalSpy progress(exporter.get(), &MapExporter::progressChanged);
            QVERIFY(exporter->start("svg", QUrl::fromLocalFile(tmp.filePath("w.svg"))));
            QVERIFY(exporter->busy());
            QVERIFY(!exporter->start("svg", QUrl::fromLocalFile(tmp.filePath("second.svg"))));
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.first(), (QVariantList{QString(), false}));
            QVERIFY(!exporter->busy());
            QVERIFY(progress.count() >= 1);
            QCOMPARE(exporter->exportSvg(QUrl::fromLocalFile(tmp.filePath("d.svg"))), QString());
            QCOMPARE(readFile(tmp.filePath("w.svg")), readFile(tmp.filePath("d.svg")));
            QVERIFY(!QFile::exists(tmp.filePath("second.svg")));

            // Cancelled while it works.
            QVERIFY(exporter->start("png", QUrl::fromLocalFile(tmp.filePath("c.png"))));
            exporter->cancel();
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.last(), (QVariantList{QString(), true}));
            QVERIFY(!QFile::exists(tmp.filePath("c.png")));

            // A failure arrives as finished(), after start() returns.
            QVERIFY(exporter->start("png", QUrl::fromLocalFile(tmp.filePath("finns-inte/x.png"))));
            QCOMPARE(finished.count(), 2);
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.last(), (QVariantList{QStringLiteral("Kunde inte spara x.png: mappen finns inte"), false}));

            // Dropped mid-way.
            QVERIFY(exporter->start("png", QUrl::fromLocalFile(tmp.filePath("dropped.png"))));
        }
        MapExporter::waitForWorkers();
        QCOMPARE(leftovers(), (QStringList{"d.svg", "w.svg"}));
        editor.leave();
        (void)QTest::qWaitFor([&] { return editor.pendingSaves() == 0; }, 10000);
    }
};

QTEST_MAIN(TestMapExport)
#include "tst_map_export.moc"
