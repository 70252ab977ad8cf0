// SPDX-License-Identifier: Apache-2.0

#include "../core/test_support.h"
#include "app_services.h"
#include "corvala_theme.h"
#include "map_export.h"
#include "node_style.h"
#include "models/json_canvas.h"
#include "services/map_templates.h"

#include <QFontMetricsF>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// What an SVG holds, read back with an XML reader.
struct SvgContent {
    // The XML reader's own message, and empty when the document parsed to its end; the tests take
    // an empty string as proof of well-formed output.
    QString error;
    // Counts only paths whose id starts with "link-", while linkUses counts every <use> whatever
    // it points at. A new <use> for something other than a link would therefore upset the link
    // counts.
    int linkPaths = 0;
    int linkUses = 0;
    int nodeRects = 0;
    QStringList texts; // one per <text>, its lines joined by '\n'
    QSize size;
};

// Reads the document in one pass, counting elements by name and collecting text on the way.
// Elements with no branch here are passed over. Broken XML ends the loop early, so the counts then
// cover only what came before the error; check `error` before trusting them.
SvgContent readSvg(const QByteArray &svg) {
    SvgContent out;
    QXmlStreamReader xml(svg);
    // Points at the entry of out.texts being filled, and is null outside a <text>, so a stray
    // <tspan> is ignored. Growing the list may move its entries, but the pointer is set anew each
    // time one is added.
    QString *text = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            // toInt() gives 0 for anything but a plain whole number, so a width such as "640px" or
            // "640.5" would read back as 0 and fail the size comparison.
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
                // The newline goes between lines only: "rad ett" and "rad två" become "rad
                // ett\nrad två". readElementText() also consumes the </tspan>, so the outer loop
                // goes on with the next sibling.
                if (!text->isEmpty())
                    *text += u'\n';
                *text += xml.readElementText();
            }
        } else if (xml.isEndElement() && xml.name() == u"text") {
            text = nullptr;
        }
    }
    // The reader also reports atEnd() after an error, so the loop's end alone does not tell a
    // finished document from a broken one.
    if (xml.hasError())
        out.error = xml.errorString();
    return out;
}

ExportPalette palette(bool dark) {
    return ExportPalette::fromTheme(dark ? CorvalaTheme::dark() : CorvalaTheme::light());
}

} // namespace

// Each test builds its own map, and those that write files do so in a temporary directory of their
// own. The simpler tests call MapExport and NodeLabel directly; the later ones go through
// MapExporter, with an EditorController opened on a map saved beforehand.
class TestMapExport : public QObject {
    Q_OBJECT

private slots:
    // One row per template, tagged with the template's name, so a template added to the list is
    // covered without a change here.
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
        // A node's x and y are its centre, so its edges lie half a width or height away: a box 140
        // wide at x = 0 reaches from -70 to 70. The starting values are swapped extremes, which
        // the first box replaces on all four sides.
        for (const MapNode &n : map->nodes) {
            left = std::min(left, n.x - n.w / 2);
            right = std::max(right, n.x + n.w / 2);
            top = std::min(top, n.y - n.h / 2);
            bottom = std::max(bottom, n.y + n.h / 2);
        }
        // The area may start up to, but not including, 12 units further out than the margin asks,
        // which leaves room for rounding outwards. On the right and bottom only the least distance
        // is checked.
        QVERIFY(area.left() <= left - MapExport::kMargin && area.left() > left - MapExport::kMargin - 12);
        QVERIFY(area.top() <= top - MapExport::kMargin && area.top() > top - MapExport::kMargin - 12);
        // Left plus width, because QRect::right() is left + width - 1 and would be one short.
        QVERIFY(area.left() + area.width() >= right + MapExport::kMargin);
        QVERIFY(area.top() + area.height() >= bottom + MapExport::kMargin);

        const QImage png = MapExport::renderPng(*map, palette(true));
        // Two pixels per map unit, while the SVG keeps the map's own size. This holds only for
        // templates small enough to stay under kMaxPngSide at that scale.
        QCOMPARE(png.size(), area.size() * 2);
        QCOMPARE(readSvg(MapExport::svg(*map, palette(true))).size, area.size());
    }

    void hugeMapsGetASmallerScale() {
        Corvala map = *Corvala::empty("Stor");
        // Centres 10,000 units apart make an image more than 20,000 pixels wide at the usual scale
        // of 2, which forces pngScale() to go lower.
        map.nodes = {node("a", -5000, 0), node("b", 5000, 0)};
        const QRect area = MapExport::area(map);
        const QImage png = MapExport::renderPng(map, palette(false));
        QVERIFY(!png.isNull());
        QVERIFY(png.width() <= MapExport::kMaxPngSide && png.height() <= MapExport::kMaxPngSide);
        const double scale = MapExport::pngScale(area.size());
        QVERIFY(scale < 2);
        // A pixel of slack on each side, since an area times a fractional scale seldom comes to
        // whole pixels.
        QVERIFY(qAbs(png.width() - area.width() * scale) <= 1 && qAbs(png.height() - area.height() * scale) <= 1);
    }

    void svgIsWellFormedVectorOutput() {
        Corvala map = *Corvala::empty("Titel <&> \"med\" 'tecken'");
        // Between them the texts hold markup characters, a line break, and three characters that
        // XML 1.0 does not allow even when escaped: U+0001, U+001F and U+FFFE. A hex escape runs
        // on as long as hex digits follow, so the letter after one must not be a to f.
        map.nodes = {node("a", 0, 0, 600, 64, "Ett <b>fett</b> & \"citat\" 'här'"),
                     node("b", 300, 100, 140, 100, "rad ett\nrad två"),
                     node("c", -300, 100, 600, 64, QStringLiteral("styr\x01tecken\x1F och \xFFFE borta")),
                     node("d", 0, 300)};
        // Five edges, but "saknas" names no node, so four are drawn. a to b and b to a count as
        // two links: neither replaces the other.
        map.edges = {{"a", "b"}, {"a", "c"}, {"c", "d"}, {"d", "saknas"}, {"b", "a"}};
        const QByteArray svg = MapExport::svg(map, palette(true));
        const SvgContent content = readSvg(svg);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        // Paths for the four links drawn, each used for glow and line.
        QCOMPARE(content.linkPaths, 4);
        QCOMPARE(content.linkUses, 8);
        QCOMPARE(content.nodeRects, 4);
        QVERIFY(!svg.contains("<image"));
        // Three texts for four boxes: node d is given none and must add no <text>, so the editor's
        // hint stays out of the file. The two spaces in the last string are those that stood on
        // either side of the dropped U+FFFE.
        QCOMPARE(content.texts,
                 (QStringList{"Ett <b>fett</b> & \"citat\" 'här'", "rad ett\nrad två", "styrtecken och  borta"}));
        // Looked for in the raw bytes, because an XML reader would turn the entities back into
        // characters and hide whether they were escaped.
        QVERIFY(svg.contains("<title>Titel &lt;&amp;&gt; &quot;med&quot; &apos;tecken&apos;</title>"));
    }

    // The one layout of a node's text, which the canvas, the selected node's
    // view and the exports all draw.
    void textWrapsInsideTheBoxAndElides() {
        const QFontMetricsF metrics(NodeStyle::font());
        // Turns a box's size into the size of its text area, which is what layout() takes; the
        // positions it returns count from that area's corner, not from the box's.
        const auto area = [](double w, double h) { return NodeStyle::textArea(QRectF(0, 0, w, h)).size(); };
        const NodeLabel one = NodeLabel::layout("kort", area(140, 64));
        QCOMPARE(one.lines.size(), 1);
        // The text area is 140 - 28 = 112 wide, so every centred line has its middle at 56: one 30
        // wide would start at x = 41.
        QVERIFY(qAbs(one.lines[0].x + one.lines[0].width / 2 - (140 - 28) / 2.0) < 1e-9); // centred
        const NodeLabel empty = NodeLabel::layout("", area(140, 64));
        // The flag is what tells the placeholder from the same word typed by a user.
        QVERIFY(empty.hint);
        QCOMPARE(empty.lines.size(), 1);
        QCOMPARE(empty.lines[0].text, QStringLiteral("Skriv…"));
        // A node of the standard height holds two lines of 13 × 1.35 px; a
        // third ends the second with an ellipsis.
        const NodeLabel two = NodeLabel::layout("rad ett\nrad två", area(140, 64));
        // The text area is 64 - 20 = 44 high. Two lines take about 35 of that and a third would
        // need about 53.
        QCOMPARE(two.lines.size(), 2);
        QCOMPARE(two.lines[0].text, QStringLiteral("rad ett"));
        QCOMPARE(two.lines[1].text, QStringLiteral("rad två"));
        // Line positions fall on 64ths of a pixel: 17.55 × 64 = 1123.2 is rounded to 1123, giving
        // a step of 17.546875.
        QCOMPARE(two.lines[1].top - two.lines[0].top, std::round(13 * 1.35 * 64) / 64);
        const NodeLabel three = NodeLabel::layout("rad ett\nrad två\nrad tre", area(140, 64));
        QCOMPARE(three.lines.size(), 2);
        QVERIFY(three.cut);
        QCOMPARE(three.lines[1].text, QStringLiteral("rad två") + QChar(0x2026));

        const QString words = QStringLiteral("Ett par ord som inte ryms på en rad i en smal nod");
        const NodeLabel wrapped = NodeLabel::layout(words, area(140, 200));
        // 200 high leaves 180 for text, room for ten lines, so wrapping is tested here without any
        // cutting.
        QVERIFY(wrapped.lines.size() > 2);
        QStringList texts;
        for (const auto &line : wrapped.lines) {
            QVERIFY(line.width <= 140 - 28 + 0.5);
            texts.append(line.text);
        }
        // Joining with single spaces restores the original only if each break takes the place of
        // exactly one space and no word is lost or split.
        QCOMPARE(texts.join(u' '), words);

        // More than fits: the last line that fits ends in an ellipsis, and
        // nothing leaves the text area.
        const NodeLabel elided = NodeLabel::layout(words + u' ' + words + u' ' + words, area(140, 64));
        QVERIFY(elided.lines.last().text.endsWith(QChar(0x2026)));
        // Being cut is not the same as overflowing: text was left out here, yet the lines that
        // remain fit the area.
        QVERIFY(!elided.overflows());
        // A paragraph of a million characters costs no more than a short one.
        const NodeLabel huge = NodeLabel::layout(QString(1'000'000, u'x'), area(140, 64));
        // One unbroken word, so the first line has to end inside it, and the ellipsis of the
        // second must itself fit within the 112. The time taken is not measured; a slow layout
        // would show only as a slow test.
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
        // 20 units of padding plus one line, which leaves a text area exactly as high as the line;
        // rounding the wrong way would turn this into an overflow.
        QTest::newRow("one line exactly") << 20 + 13 * 1.35 << 1 << false;
        // A text area 10 high still gets a line about 17.5 high, so this is the one row where
        // overflows() is true.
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
        // The lines are centred as a block. At height 30 the single line starts near 5 - 8.8 =
        // -3.8, so as much is clipped above as below; at 64 two lines start near 22 - 17.5 = 4.5.
        if (lines)
            QVERIFY(qAbs(label.lines[0].top + NodeStyle::kLineHeight * lines / 2 - area.height() / 2) < 1e-6);
        // The export and the canvas paint the same clipped line: nothing
        // of it lands outside the box's text area.
        Corvala map = *Corvala::empty("m");
        map.nodes = {node("a", 0, 0, 140, height, "rad ett\nrad två\nrad tre")};
        const QImage png = MapExport::renderPng(map, palette(true));
        const QRect a = MapExport::area(map);
        const double s = MapExport::pngScale(a.size());
        // In map coordinates: the node sits at 0, 0, so its box reaches half its size each way.
        const QRectF box = QRectF(-70, -height / 2, 140, height);
        // Widened by 2 at the sides only. The loop below allows one unit more all round, so
        // antialiased edges are not taken for stray ink.
        const QRectF text = NodeStyle::textArea(box).adjusted(-2, 0, 2, 0);
        const QColor ink = palette(true).onSurface;
        int inkOutside = 0;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x) {
                // From the middle of a pixel back to map units: at scale 2, pixel 0 lies 0.25
                // inside the area's left edge.
                const QPointF at(a.left() + (x + 0.5) / s, a.top() + (y + 0.5) / s);
                if (text.adjusted(-1, -1, 1, 1).contains(at))
                    continue;
                // Half the ink's lightness also catches pixels a glyph only partly covers.
                // Insetting the box by 2 keeps its border out of the count. The test rests on the
                // dark palette, where text is lighter than the fill.
                const QColor c = png.pixelColor(x, y);
                // Inside the border, text is the only light ink on a dark map.
                if (c.lightness() > ink.lightness() / 2 && box.adjusted(2, 2, -2, -2).contains(at))
                    ++inkOutside;
            }
        QCOMPARE(inkOutside, 0);
    }

    // The SVG puts each line where the canvas puts it.
    void svgTextSitsWhereTheCanvasPutsIt_data() {
        // Each row ends its lines in a different way: at a space, at a newline, inside a word, and
        // not at all.
        QTest::addColumn<QString>("text");
        QTest::newRow("space before the cut") << QStringLiteral("text som bryts och fortsätter efter raden");
        QTest::newRow("newline") << QStringLiteral("första\nandra");
        QTest::newRow("word longer than the box") << QStringLiteral("Donaudampfschiffahrtsgesellschaft");
        QTest::newRow("one word") << QStringLiteral("Idé");
    }
    void svgTextSitsWhereTheCanvasPutsIt() {
        QFETCH(QString, text);
        Corvala map = *Corvala::empty("m");
        // Placed away from the origin, so that the box's corner is -60, -12 and a forgotten or
        // doubled translation cannot pass unseen.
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
            // From "translate(-60 -12)", mid(10) drops the word and its bracket, chopped(1) the
            // closing one, and the space separates the numbers. A later group replaces the origin
            // instead of adding to it, so this reading suits a map of one node without nested
            // translations.
            if (xml.name() == u"g" && attrs.value("transform").startsWith(u"translate(")) {
                const QStringList xy = attrs.value("transform").mid(10).chopped(1).toString().split(u' ');
                origin = QPointF(xy[0].toDouble(), xy[1].toDouble());
            } else if (xml.name() == u"tspan") {
                const double x = attrs.value("x").toDouble(), y = attrs.value("y").toDouble();
                spans.append({xml.readElementText(), origin.x() + x, origin.y() + y});
            }
        }
        QCOMPARE(origin, box.topLeft());
        // Must hold before the loop, which indexes label.lines by the number of spans.
        QCOMPARE(spans.size(), label.lines.size());
        const QPointF area = NodeStyle::textArea(box).topLeft();
        const double baseline = NodeLabel::baseline(NodeStyle::font());
        for (int i = 0; i < spans.size(); ++i) {
            const auto &[t, x, y] = spans[i];
            const NodeLabel::Line &line = label.lines[i];
            QCOMPARE(t, line.text);
            // A span's x is the middle of its line, not its left edge, and its y is the baseline,
            // not the top. The small tolerance allows for coordinates written with few decimals.
            QVERIFY(qAbs(x - (area.x() + line.x + line.width / 2)) < 0.01);
            QVERIFY(qAbs(y - (area.y() + line.top + baseline)) < 0.01);
        }
    }

    // Each box's gradient runs from its own top-left to its own bottom-right
    // corner, in its own coordinates, and filters blend in sRGB.
    void svgGradientRunsCornerToCornerOfEachBox() {
        Corvala map = *Corvala::empty("m");
        // a and c share a size and b differs, which shows both that equal boxes share a gradient
        // and that unequal ones do not.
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
                // The start point becomes the rectangle's top-left and the end point its
                // bottom-right, so its size is the distance the gradient runs.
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
            // A fill reads "url(#id)": mid(5) drops "url(#" and chopped(1) the bracket. An id with
            // no gradient gives an empty rectangle at 0, 0, which passes the corner check; the
            // size checks after the loop are what catch it.
            const QRectF g = gradients.value(fill.mid(5).chopped(1));
            QCOMPARE(g.topLeft(), QPointF(0, 0));
        }
        QCOMPARE(gradients.value(used[0].mid(5).chopped(1)).size(), QSizeF(600, 64));
        QCOMPARE(gradients.value(used[1].mid(5).chopped(1)).size(), QSizeF(140, 64));
    }

    void exportsTheEditedMapWithoutChangingIt() {
        // Declared first so that it is destroyed last: the services keep their data in it, and the
        // editor, declared after them, uses their state.
        QTemporaryDir tmp;
        AppServices services;
        await(AppServices::start(services, {.dataDir = tmp.filePath("data")}));
        MapPtr map = MapTemplates::project();
        // The editor opens a map by its id, so the map has to be saved first.
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));
        MapExporter exporter;
        exporter.setEditor(&editor);
        const QByteArray before = map->toJson();

        const QString canvas = tmp.filePath("Projekt.canvas");
        // An empty string means the file was written; a failure returns the message to show.
        QCOMPARE(exporter.exportJsonCanvas(QUrl::fromLocalFile(canvas)), QString());
        const MapPtr back = JsonCanvas::readFile(canvas);
        QCOMPARE(back->nodes.size(), map->nodes.size());
        QCOMPARE(back->edges.size(), map->edges.size());
        QCOMPARE(back->title, QStringLiteral("Projekt"));

        QCOMPARE(exporter.exportSvg(QUrl::fromLocalFile(tmp.filePath("p.svg"))), QString());
        QVERIFY(readSvg(readFile(tmp.filePath("p.svg"))).error.isEmpty());
        QCOMPARE(exporter.exportPng(QUrl::fromLocalFile(tmp.filePath("p.png"))), QString());
        QCOMPARE(QImage(tmp.filePath("p.png")).size(), MapExport::area(*map).size() * 2);

        // These checks must come before the renames below, which do change the map. An export may
        // leave neither new content, nor a running save timer, nor an undo step.
        QCOMPARE(map->toJson(), before);
        QVERIFY(!editor.saveTimer().isActive());
        QVERIFY(!editor.canUndo());
        QCOMPARE(exporter.suggestedFileName("svg"), QStringLiteral("Projekt.svg"));
        // The leading dots are dropped, and each slash, colon and question mark becomes a hyphen,
        // so the title can neither climb out of the directory nor name a subdirectory.
        editor.rename(QStringLiteral("../a/b: c?"));
        QCOMPARE(exporter.suggestedFileName("png"), QStringLiteral("-a-b- c-.png"));
        // A title longer than a file name may be: cut by whole characters, and
        // the default export of that map works.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        for (const QString &title : {QString(300, u'å'), QString(200, u'a') + emoji.repeated(30),
                                     QStringLiteral("Tre ") + QString(400, u'x')}) {
            editor.rename(title);
            const QString name = exporter.suggestedFileName("svg");
            // Common file systems limit a name to 255 bytes, not characters. With 4 taken by
            // ".svg", 251 remain: at most 125 of the two-byte å, or 200 letters and 12 emoji.
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.toUtf8().size())));
            QVERIFY(name.endsWith(QStringLiteral(".svg")));
            // The title may only be shortened: nothing is put in its place or added before the
            // extension.
            QVERIFY(title.startsWith(name.chopped(4)));
            QVERIFY(!name.back().isHighSurrogate() && !name.chopped(4).back().isHighSurrogate());
            QCOMPARE(exporter.exportSvg(QUrl::fromLocalFile(tmp.filePath(name))), QString());
        }
        // The renames may still be on their way to disk, so they are given up to ten seconds while
        // the services and the directory exist. The result is ignored: running out of time does
        // not fail the test.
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
        // Runs before setEditor(), since an exporter with no editor is the case tested.
        QCOMPARE(exporter.exportPng(QUrl::fromLocalFile(tmp.filePath("x.png"))),
                 QStringLiteral("Det finns ingen map att exportera."));
        editor.setState(services.state.get());
        editor.open(map->id);
        exporter.setEditor(&editor);

        // The reasons in Swedish, not the system's English.
        const QUrl missingDir = QUrl::fromLocalFile(tmp.filePath("finns-inte/karta.png"));
        // The message names the file alone, without its directory. The SVG export below gets the
        // same URL and must say the same, so the reason does not depend on the format or the
        // extension.
        QCOMPARE(exporter.exportPng(missingDir), QStringLiteral("Kunde inte spara karta.png: mappen finns inte"));
        QCOMPARE(exporter.exportSvg(missingDir), QStringLiteral("Kunde inte spara karta.png: mappen finns inte"));
        // A directory where the file should be.
        QVERIFY(QDir(tmp.path()).mkdir("upptagen.canvas"));
        QCOMPARE(exporter.exportJsonCanvas(QUrl::fromLocalFile(tmp.filePath("upptagen.canvas"))),
                 QStringLiteral("Kunde inte spara upptagen.canvas: det finns redan en mapp med det namnet"));
        // 304 bytes with the extension, beyond the usual limit of 255. The name is passed on as it
        // stands; only suggestedFileName() shortens one.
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
        // Only the start is checked: had the new text been appended, the file would still begin
        // with "gammal".
        QVERIFY(readFile(kept).startsWith("<?xml"));
        editor.leave();
        (void)QTest::qWaitFor([&] { return editor.pendingSaves() == 0; }, 10000);
    }

    // The PNG's encoder asks between pieces of its output: told yes, it
    // makes the bytes it makes unasked; told no, it ends with nothing.
    void pngEncoderAsksBetweenPieces_data() {
        // The number of the question that is answered no, counted from 1; a negative value never
        // refuses.
        QTest::addColumn<int>("refuseAt");
        QTest::newRow("never") << -1;
        QTest::newRow("at once") << 1;
        QTest::newRow("later") << 4;
    }
    void pngEncoderAsksBetweenPieces() {
        QFETCH(int, refuseAt);
        // Noise, so that the output comes in many pieces.
        QImage image(700, 500, QImage::Format_ARGB32_Premultiplied);
        // A fixed start, so every run encodes the same pixels. The multiplication wraps at 32
        // bits, and the OR sets full alpha, at which any colour is valid in a premultiplied
        // format.
        quint32 seed = 7;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
        }
        const QByteArray plain = MapExport::encodePng(image);
        QVERIFY(!plain.isEmpty());
        int asked = 0;
        // With refuseAt 4, the first three questions get yes and the fourth no. When it is
        // negative the left side settles the answer and nothing is counted.
        const QByteArray got = MapExport::encodePng(image, [&](double) { return refuseAt < 0 || ++asked < refuseAt; });
        if (refuseAt < 0) {
            QCOMPARE(got, plain);
        } else {
            QVERIFY(got.isEmpty());
            // Equality shows two things: the output had at least that many pieces, and the encoder
            // asked nothing more once refused.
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
        // 20 columns and 15 rows, spaced 180 by 100 so that boxes of 140 by 64 do not overlap.
        for (int i = 0; i < 300; ++i)
            map->nodes.append(node(QStringLiteral("n%1").arg(i), (i % 20) * 180, (i / 20) * 100, 140, 64,
                                   QStringLiteral("Nod %1").arg(i)));
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));
        QQuickWindow window;
        // A static setting, made for the class and not for the one exporter below.
        MapExporter::setFramesFirst(true);
        MapExporter exporter;
        exporter.setEditor(&editor);
        QSignalSpy finished(&exporter, &MapExporter::finished);
        QVERIFY(exporter.start("png", QUrl::fromLocalFile(tmp.filePath("w.png"))));
        // Emitted by hand on a window that is never shown, so the test alone decides when a frame
        // begins and whether it ends.
        emit window.beforeFrameBegin(); // and no end
        QVERIFY(finished.wait(60000));
        // finished() carries the error message and whether the export was cancelled; an empty
        // message and false mean that the file was written.
        QCOMPARE(finished.first(), (QVariantList{QString(), false}));
        // Frames that begin and end as the worker goes.
        QVERIFY(exporter.start("png", QUrl::fromLocalFile(tmp.filePath("v.png"))));
        // Up to 20 frames of about 5 ms with gaps as long, stopping early once the second export
        // reports. The spy still holds the first signal, hence the count of 2.
        for (int i = 0; i < 20 && finished.count() < 2; ++i) {
            emit window.beforeFrameBegin();
            QTest::qWait(5);
            emit window.afterFrameEnd();
            QTest::qWait(5);
        }
        // wait() looks for a further signal, so calling it after the second had already arrived
        // would run into the timeout; the count is tested first.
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
        // 50 columns by 40 rows, large enough that the worker should still be busy when the checks
        // right after start() run.
        for (int i = 0; i < 2000; ++i)
            map->nodes.append(node(QStringLiteral("n%1").arg(i), (i % 50) * 180, (i / 50) * 100, 140, 64,
                                   QStringLiteral("Nod nummer %1 med lite text").arg(i)));
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));
        const QDir dir(tmp.path());
        // Looks only at the top of the directory, not inside "data". entryList() sorts by name,
        // which the final comparison relies on.
        const auto leftovers = [&] { return dir.entryList({"*.png", "*.svg", "*.part"}, QDir::Files | QDir::Hidden); };

        {
            auto exporter = std::make_unique<MapExporter>();
            exporter->setEditor(&editor);
            QSignalSpy finished(exporter.get(), &MapExporter::finished);
            QSignalSpy progress(exporter.get(), &MapExporter::progressChanged);
            QVERIFY(exporter->start("svg", QUrl::fromLocalFile(tmp.filePath("w.svg"))));
            QVERIFY(exporter->busy());
            // Refused outright with false, not queued: the check further down finds no second.svg
            // even after the first export has finished.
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
            // Called straight after start(), so the cancel may reach the worker at any stage, even
            // before it has begun. It is reported as cancelled with an empty message, not as an
            // error.
            exporter->cancel();
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.last(), (QVariantList{QString(), true}));
            QVERIFY(!QFile::exists(tmp.filePath("c.png")));

            // A failure arrives as finished(), after start() returns.
            QVERIFY(exporter->start("png", QUrl::fromLocalFile(tmp.filePath("finns-inte/x.png"))));
            // Still the two signals from w.svg and c.png: even a failure certain from the outset
            // is not reported from inside start(), so a caller can rely on start() having returned
            // first.
            QCOMPARE(finished.count(), 2);
            QVERIFY(finished.wait(60000));
            QCOMPARE(finished.last(), (QVariantList{QStringLiteral("Kunde inte spara x.png: mappen finns inte"), false}));

            // Dropped mid-way.
            QVERIFY(exporter->start("png", QUrl::fromLocalFile(tmp.filePath("dropped.png"))));
        }
        // The exporter is gone, but its worker may still be winding down. Without this wait the
        // listing could catch a part file about to be removed.
        MapExporter::waitForWorkers();
        // Only the two finished SVGs remain: nothing of the refused, cancelled, failed or dropped
        // exports.
        QCOMPARE(leftovers(), (QStringList{"d.svg", "w.svg"}));
        editor.leave();
        (void)QTest::qWaitFor([&] { return editor.pendingSaves() == 0; }, 10000);
    }
};

// Supplies main() with the application object that fonts and windows need. The moc include after
// it is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMapExport)
#include "tst_map_export.moc"
