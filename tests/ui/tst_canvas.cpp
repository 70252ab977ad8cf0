// SPDX-License-Identifier: Apache-2.0

#include "../core/test_support.h"
#include "app_services.h"
#include "box_geometry.h"
#include "corvala_theme.h"
#include "editor/canvas_layers.h"
#include "editor/canvas_nodes.h"
#include "editor/link_labels_model.h"
#include "editor/map_canvas.h"
#include "editor/node_style.h"
#include "editor/visible_nodes_model.h"
#include "home/map_preview.h"
#include "soft_shadow.h"

#include <QAbstractItemModelTester>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

MapPtr mapWith(QList<QPointF> centres) {
    MapPtr map = Corvala::empty(QStringLiteral("m"));
    for (QPointF c : centres)
        map->nodes.append(MapNode{map->newNodeId(), QString(), c.x(), c.y(), 140, 64});
    return map;
}

// The map origin on the canvas.
constexpr double kOrigin = MapCanvas::kCentre;

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT

private slots:

    // A tinted node keeps its text readable in both themes: WCAG's 4.5 for
    // text over both ends of its fill, and a border that stands out from it.
    void tintedNodesKeepTheirTextReadable_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("color");
        const QStringList colours = NodeStyle::kPresets + QStringList{"#ffff00", "#000080", "#ffffff", "#000000"};
        for (const bool dark : {true, false})
            for (const QString &c : colours)
                QTest::addRow("%s %s", dark ? "dark" : "light", qPrintable(c)) << dark << c;
    }
    void tintedNodesKeepTheirTextReadable() {
        QFETCH(bool, dark);
        QFETCH(QString, color);
        const ThemeData theme = dark ? CorvalaTheme::dark() : CorvalaTheme::light();
        const NodeStyle plain = NodeStyle::of(dark, theme.color("outline"), theme.color("primary"),
                                              theme.color("tertiary"), theme.color("onSurface"));
        const NodeStyle tinted = plain.tinted(color, dark);
        for (const QColor &fill : {tinted.fillTop, tinted.fillBottom}) {
            const double text = NodeStyle::contrast(tinted.text, fill);
            QVERIFY2(text >= 4.5,
                     qPrintable(QStringLiteral("text %1 on %2: %3").arg(tinted.text.name(), fill.name()).arg(text)));
            QVERIFY2(NodeStyle::contrast(tinted.border, fill) >= 1.5,
                     qPrintable(QStringLiteral("border %1 on %2").arg(tinted.border.name(), fill.name())));
        }
    }

    // The thumbnail shows a node's colour, a link's colour, its arrowhead
    // where it meets a mark, and its label as a small mark at its middle;
    // what has no look of its own is drawn as before.
    void thumbnailsShowColoursArrowsAndLabels_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void thumbnailsShowColoursArrowsAndLabels() {
        QFETCH(bool, dark);
        const ThemeData theme = dark ? CorvalaTheme::dark() : CorvalaTheme::light();
        const QColor primary = theme.color("primary"), onSurface = theme.color("onSurface");
        MapPtr plain = mapWith({{-300, 0}, {300, 0}, {0, 200}});
        plain->edges = {{plain->nodes[0].id, plain->nodes[1].id}, {plain->nodes[1].id, plain->nodes[2].id}};
        MapPtr looks = std::make_shared<Corvala>(*plain);
        looks->nodes[0].color = "1";
        looks->edges[0].color = "6";
        looks->edges[0].toEnd = MapEdge::kArrow;
        looks->edges[0].label = "leder till";
        const QSize size(300, 130);
        const auto render = [&](const MapPtr &map) {
            return MapPreview::render(map.get(), size, 1, 18, primary, onSurface, dark, 0, 0);
        };
        const QImage before = render(plain), after = render(looks);
        const PreviewLayout layout = PreviewLayout::compute(*looks, size, 18);
        const auto hueDistance = [](const QColor &a, const QColor &b) { return std::abs(a.hsvHueF() - b.hsvHueF()); };
        // The red node's mark is red; the plain one away from the purple
        // link is as it was.
        // (Left of its centre, where its link does not show through.)
        const QColor red = after.pixelColor((layout.marks[0].center() - QPointF(6, 0)).toPoint());
        QVERIFY2(hueDistance(red, NodeStyle::hue("1")) < 0.05 || hueDistance(red, NodeStyle::hue("1")) > 0.95,
                 qPrintable(red.name()));
        const QRect mark = layout.marks[2].toAlignedRect();
        QCOMPARE(after.copy(mark), before.copy(mark));
        // The arrowhead just outside the second mark, on the purple link.
        const LinkCurve::Arrow arrow = layout.links[0].arrowAt(layout.marks[1], true, 5, 4.5);
        const QPoint inArrow = ((arrow.tip * 2 + arrow.left + arrow.right) / 4).toPoint();
        QVERIFY2(hueDistance(after.pixelColor(inArrow), NodeStyle::hue("6")) < 0.06,
                 qPrintable(after.pixelColor(inArrow).name()));
        QVERIFY(after.pixelColor(inArrow) != before.pixelColor(inArrow));
        // The label's mark at the middle, and nothing of it elsewhere.
        MapPtr unlabelled = std::make_shared<Corvala>(*looks);
        unlabelled->edges[0].label.clear();
        const QImage without = render(unlabelled);
        const QPoint mid = layout.links[0].pointAt(0.5).toPoint();
        const QRect around(mid - QPoint(5, 4), QSize(11, 9));
        QVERIFY(after.copy(around) != without.copy(around));
        QImage masked = after.copy(), maskedWithout = without.copy();
        for (QImage *image : {&masked, &maskedWithout})
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x)
                    image->setPixel(x, y, 0);
        QCOMPARE(masked, maskedWithout);
        if (const QString dir = qEnvironmentVariable("CORVALA_EXPORT_SHOTS"); !dir.isEmpty())
            after.save(QStringLiteral("%1/thumbnail-%2.png").arg(dir, dark ? "dark" : "light"));
        // The second link, plain, is drawn as it was away from the first one's marks.
        const QPointF other = layout.links[1].pointAt(0.5);
        QCOMPARE(after.pixelColor(other.toPoint()), before.pixelColor(other.toPoint()));
    }
    void gridLinesEvery40WithEveryFifthMajor() {
        const auto lines = CanvasGrid::lines(MapCanvas::kCentre, MapCanvas::kSize);
        QCOMPARE(lines.size(), 150);
        QCOMPARE(lines.first().first, 0.0);
        QCOMPARE(lines.last().first, 5960.0);
        const auto at = [&](double pos) {
            for (const auto &l : lines)
                if (l.first == pos)
                    return l.second;
            return false;
        };
        QVERIFY(at(kOrigin));
        QVERIFY(at(0));
        QVERIFY(at(200));
        QVERIFY(!at(40));
        QCOMPARE(std::count_if(lines.begin(), lines.end(), [](auto l) { return l.second; }), 30);
    }

    void linksRunCentreToCentreAndSkipMissingNodes() {
        MapPtr map = mapWith({{0, 0}, {100, 0}, {0, 0}});
        const QString a = map->nodes[0].id, b = map->nodes[1].id, c = map->nodes[2].id;
        map->edges = {{a, "missing"}, {a, b}, {"gone", b}, {a, c}};
        const auto links = CanvasLinks::links(*map);
        QCOMPARE(links.size(), 2);
        QCOMPARE(links[0].curve.from, QPointF(kOrigin, kOrigin));
        QCOMPARE(links[0].curve.to, QPointF(kOrigin + 100, kOrigin));
        QCOMPARE(links[0].curve.control, QPointF(kOrigin + 50, kOrigin + 8));
        // Two nodes on the same centre: a degenerate curve, no division by zero.
        QCOMPARE(links[1].curve.control, QPointF(kOrigin, kOrigin));
    }

    // A link's end under an opaque box needs no round cap; an end at a node
    // too small to hide it (as a file may hold) keeps it.
    void linkEndsHiddenByTheirBoxHaveNoCap() {
        MapPtr map = mapWith({{0, 0}, {300, 0}, {0, 300}});
        map->nodes[2].w = 20;
        map->nodes[2].h = 20;
        const QString a = map->nodes[0].id, b = map->nodes[1].id, c = map->nodes[2].id;
        map->edges = {{a, b}, {c, a}};
        const auto links = CanvasLinks::links(*map);
        QCOMPARE(links.size(), 2);
        QVERIFY(!links[0].capFrom && !links[0].capTo);
        QVERIFY(links[1].capFrom && !links[1].capTo);
    }

    // At any zoom the line's cross-section runs from one side to the other
    // (lanes that cross draw the middle more than once) and carries the ink
    // of a line LinkCurve::kLineWidth wide.
    void aLineCarriesItsInkAtEveryZoom() {
        for (const double zoom : {4.0, 1.0, 0.5, 0.45, 0.3, 0.1}) {
            const QList<QPointF> lanes = CanvasLinks::lineProfile(zoom);
            double ink = 0;
            for (qsizetype i = 1; i < lanes.size(); ++i) {
                QVERIFY2(lanes[i].x() > lanes[i - 1].x(), qPrintable(QString::number(zoom)));
                ink += (lanes[i].x() - lanes[i - 1].x()) * (lanes[i].y() + lanes[i - 1].y()) / 2;
            }
            QCOMPARE(lanes.first().y(), 0.0);
            QCOMPARE(lanes.last().y(), 0.0);
            QVERIFY2(std::abs(ink - LinkCurve::kLineWidth) < 1e-9, qPrintable(QString::number(zoom)));
        }
    }

    void linksUseTheFirstNodeOfAnId() {
        MapPtr map = mapWith({{0, 0}, {500, 500}, {100, 0}});
        map->nodes[1].id = map->nodes[0].id;
        map->edges = {{map->nodes[0].id, map->nodes[2].id}};
        QCOMPARE(CanvasLinks::links(*map).first().curve.from, QPointF(kOrigin, kOrigin));
    }

    void aPressHitsTheTopmostBox() {
        MapPtr map = mapWith({{0, 0}, {50, 0}});
        QCOMPARE(CanvasNodes::nodeAt(*map, {kOrigin + 40, kOrigin}), map->nodes[1].id);
        QCOMPARE(CanvasNodes::nodeAt(*map, {kOrigin - 60, kOrigin}), map->nodes[0].id);
        QVERIFY(CanvasNodes::nodeAt(*map, {kOrigin, kOrigin + 100}).isEmpty());
    }

    void viewsOnlyForNodesNearTheScreenUntilTooMany() {
        MapPtr map = mapWith({{0, 0}, {2000, 0}, {-2500, 2500}});
        NodeListModel nodes;
        nodes.reset(map);
        VisibleNodesModel visible;
        QAbstractItemModelTester tester(&visible);
        visible.setNodes(&nodes);
        visible.setViewRect(QRectF(kOrigin - 500, kOrigin - 500, 1000, 1000)); // around the origin
        QCOMPARE(visible.rowCount(), 1);
        QCOMPARE(visible.index(0, 0).data(NodeListModel::IdRole).toString(), map->nodes[0].id);
        // The selected node keeps its view wherever it is.
        visible.setKeepId(map->nodes[2].id);
        QCOMPARE(visible.rowCount(), 2);
        // The whole canvas: past the limit, only the kept node has a view.
        visible.setLimit(2);
        visible.setViewRect(QRectF(0, 0, MapCanvas::kSize, MapCanvas::kSize));
        QVERIFY(visible.overview());
        QCOMPARE(visible.rowCount(), 1);
        visible.setLimit(10);
        QVERIFY(!visible.overview());
        QCOMPARE(visible.rowCount(), 3);
    }

    // Labels in view follow the view: a pan removes the labels it leaves
    // and makes only those it brings; the rest keep their rows. A dragged
    // node's labels are either all of one model or none of it.
    void linkLabelsFollowTheViewRowByRow() {
        QTemporaryDir tmp;
        AppServices services;
        await(AppServices::start(services, {.dataDir = tmp.path()}));
        // Pairs of nodes along a row, 400 apart: a label every 400 units.
        QList<QPointF> centres;
        for (int i = 0; i < 8; ++i)
            centres += {QPointF(i * 400, 0), QPointF(i * 400, 200)};
        const MapPtr map = mapWith(centres);
        for (int i = 0; i < 8; ++i) {
            MapEdge e{map->nodes[2 * i].id, map->nodes[2 * i + 1].id};
            e.label = QStringLiteral("etikett %1").arg(i);
            map->edges.append(e);
        }
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));

        LinkLabelsModel labels;
        QAbstractItemModelTester tester(&labels);
        labels.setEditor(&editor);
        const auto shown = [&] {
            QList<int> out;
            for (int r = 0; r < labels.rowCount(); ++r)
                out.append(labels.index(r).data(LinkLabelsModel::LinkRole).toInt());
            return out;
        };
        QCOMPARE(shown(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        // Around the first three labels (and a little beyond: the view's reach).
        const auto view = [&](double left) { return QRectF(kOrigin + left, kOrigin - 100, 1000, 400); };
        labels.setViewRect(view(-200));
        QCOMPARE(shown(), (QList<int>{0, 1, 2}));
        QSignalSpy reset(&labels, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&labels, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&labels, &QAbstractItemModel::rowsRemoved);
        labels.setViewRect(view(1000));
        QCOMPARE(shown(), (QList<int>{3, 4, 5}));
        labels.setViewRect(view(600));
        QCOMPARE(shown(), (QList<int>{2, 3, 4}));
        QCOMPARE(reset.count(), 0);
        // Each pan: one run out, one run in, of the labels it changed.
        QCOMPARE(removed.count(), 2);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted.last().at(1).toInt(), 0);
        QCOMPARE(inserted.last().at(2).toInt(), 0);

        labels.setExceptNode(map->nodes[6].id);
        QCOMPARE(shown(), (QList<int>{2, 4}));
        LinkLabelsModel dragged;
        dragged.setEditor(&editor);
        dragged.setOnlyNode(map->nodes[6].id);
        QCOMPARE(dragged.rowCount(), 1);
        // Frozen, the model leaves the map's changes to the picture.
        labels.setFrozen(true);
        editor.moveNode(map->nodes[4].id, 0, 50);
        QCOMPARE(labels.index(0).data(LinkLabelsModel::YRole).toDouble(), 100.0);
        labels.setFrozen(false);
        QCOMPARE(labels.index(0).data(LinkLabelsModel::YRole).toDouble(), 125.0);
    }

    void shadowPatchFadesOutwards() {
        int pad = 0;
        const QImage patch = SoftShadow::patch(QColor(0, 0, 0, 255), SoftShadow::sigmaFor(8), 12, &pad);
        QVERIFY(pad > 0);
        QCOMPARE(patch.width(), 2 * (pad + 12) + 1);
        const int mid = patch.width() / 2;
        QVERIFY(qAlpha(patch.pixel(mid, mid)) > 240);
        QVERIFY(qAlpha(patch.pixel(mid, 0)) < 10);
        QVERIFY(qAlpha(patch.pixel(mid, pad)) < qAlpha(patch.pixel(mid, pad + 4)));
    }

    // The opaque fill and the blended edge together cover what the box alone
    // covers, and a translucent fill is never drawn as opaque.
    void anOpaqueFillCoversTheSameBox() {
        using CP = QSGGeometry::ColoredPoint2D;
        const auto area = [](const QList<CP> &v, const QList<quint32> &i) {
            double sum = 0;
            for (qsizetype k = 0; k + 2 < i.size(); k += 3) {
                const CP &a = v[i[k]], &b = v[i[k + 1]], &c = v[i[k + 2]];
                sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
            }
            return sum;
        };
        const QRectF box(10, 20, 140, 64);
        // At 0.5 units a pixel the border has a solid part; at 2 it is one faded pixel.
        for (const double pixel : {0.5, 2.0})
            for (const QColor fill : {QColor("#1A1C28"), QColor(255, 255, 255, 200)}) {
                BoxLook look;
                look.topLeft = look.bottomRight = fill;
                look.border = QColor("#44475A");
                QList<CP> whole, edge;
                QList<quint32> wholeIdx, edgeIdx;
                appendBox(whole, wholeIdx, box, look, pixel);
                OpaqueTriangles opaque;
                appendBox(edge, edgeIdx, box, look, pixel, &opaque);
                QCOMPARE(opaque.indices.isEmpty(), fill.alpha() < 255);
                QVERIFY(std::abs(area(whole, wholeIdx) - area(edge, edgeIdx) - area(opaque.vertices, opaque.indices))
                        < 1e-3 * box.width() * box.height());
                for (const CP &v : std::as_const(opaque.vertices))
                    QCOMPARE(v.a, uchar(255));
            }
    }

    // Pictures are drawn at a power of two at or above the zoom, so that a
    // zoom re-draws them only when it crosses a level; whole-node pictures
    // only below zoom 0.5, labels not at all where text is under ~4 px.
    void picturesAreDrawnAtAPowerOfTwoAboveTheZoom_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("label");
        QTest::addColumn<double>("sprite");
        QTest::newRow("4") << 4.0 << 4.0 << 0.0;
        QTest::newRow("1.3") << 1.3 << 2.0 << 0.0;
        QTest::newRow("1") << 1.0 << 1.0 << 0.0;
        QTest::newRow("0.5") << 0.5 << 0.5 << 0.0;
        QTest::newRow("0.49") << 0.49 << 0.5 << 0.5;
        QTest::newRow("0.4") << 0.4 << 0.5 << 0.5;
        QTest::newRow("0.3: text under 4 px") << 0.3 << 0.0 << 0.5;
        QTest::newRow("0.25") << 0.25 << 0.0 << 0.25;
        QTest::newRow("0.1") << 0.1 << 0.0 << 0.125;
    }
    void picturesAreDrawnAtAPowerOfTwoAboveTheZoom() {
        QFETCH(double, zoom);
        QFETCH(double, label);
        QFETCH(double, sprite);
        QCOMPARE(CanvasNodes::labelScale(zoom), label);
        QCOMPARE(CanvasNodes::spriteScale(zoom), sprite);
    }

    // Boxes that overlap lie in increasing levels in the order of the list;
    // boxes that do not may share one, so that a level draws as one batch.
    void levelsKeepOverlappingBoxesInOrder_data() {
        QTest::addColumn<QList<QRectF>>("boxes");
        QTest::addColumn<QList<int>>("levels");
        const QRectF a(0, 0, 100, 50);
        QTest::newRow("apart") << QList<QRectF>{a, a.translated(200, 0), a.translated(0, 200)} << QList<int>{0, 0, 0};
        QTest::newRow("a chain") << QList<QRectF>{a, a.translated(80, 0), a.translated(160, 0)} << QList<int>{0, 1, 2};
        QTest::newRow("on the first only")
            << QList<QRectF>{a, a.translated(80, 0), a.translated(-80, 0)} << QList<int>{0, 1, 1};
        QTest::newRow("above the highest it meets")
            << QList<QRectF>{a, a.translated(80, 0), a.translated(1000, 0), a.translated(40, 20)}
            << QList<int>{0, 1, 0, 2};
        QTest::newRow("touching edges do not overlap")
            << QList<QRectF>{a, a.translated(100, 0)} << QList<int>{0, 0};
        QTest::newRow("wider than the grid")
            << QList<QRectF>{a, QRectF(-1e6, 20, 2e6, 10), a.translated(5e5, 0), a.translated(5e5, 100)}
            << QList<int>{0, 1, 2, 0};
    }
    void levelsKeepOverlappingBoxesInOrder() {
        QFETCH(QList<QRectF>, boxes);
        QFETCH(QList<int>, levels);
        QCOMPARE(CanvasNodes::levelsOf(boxes), levels);
    }

    // Selection, link source and hover fade both ways over 140 ms: the
    // border's colour and width, and the glows.
    void fadesRunBothWays() {
        NodeFades fades;
        const auto look = [&](qint64 t) { return fades.lookOf(QStringLiteral("a"), t); };
        fades.sync({"a"}, {}, {}, {}, 1000);
        QCOMPARE(look(1000).strong, 0.0);
        QCOMPARE(look(1070).strong, 0.5);
        QCOMPARE(look(1070).selected, 0.5);
        QCOMPARE(look(1070).selectedGlow, 0.5);
        QCOMPARE(look(1140).strong, 1.0);
        QVERIFY(fades.running(1100) && !fades.running(1140));
        // Deselected: the same way back, not in one frame.
        fades.sync({}, {}, {}, {}, 2000);
        QCOMPARE(look(2035).strong, 0.75);
        QCOMPARE(look(2035).selectedGlow, 0.75);
        QCOMPARE(look(2140).strong, 0.0);
        QVERIFY(fades.special(2100).contains("a"));
        QVERIFY(!fades.special(2140).contains("a"));
        // Turned round halfway, a fade goes back from where it is, over the
        // whole 140 ms as an animation started anew does.
        fades.sync({}, {}, "a", {}, 3000);
        QCOMPARE(look(3070).glow, 0.5);
        fades.sync({}, {}, {}, {}, 3070);
        QCOMPARE(look(3070).glow, 0.5);
        QCOMPARE(look(3105).glow, 0.375);
        QCOMPARE(look(3210).glow, 0.0);
        // The link source: its colour and the narrow glow, also when hovered.
        fades.sync({}, "a", "a", {}, 4000);
        QCOMPARE(look(4140).source, 1.0);
        QCOMPARE(look(4140).glow, 1.0);
        QCOMPARE(look(4140).selectedGlow, 0.0);
        // Selected as well: the wide glow takes the narrow one's place.
        fades.sync({"a"}, "a", {}, {}, 5000);
        QCOMPARE(look(5140).glow, 0.0);
        QCOMPARE(look(5140).selectedGlow, 1.0);
        QCOMPARE(look(5140).source, 1.0);
    }

    // The link target chosen by keys looks like the link's source (its
    // border and narrow glow), beside whatever the pointer hovers, and fades
    // back once it is no target.
    void theLinkTargetLooksLikeTheSource() {
        NodeFades fades;
        fades.sync({"s"}, "s", "b", {}, 1000);
        fades.setTarget("a", 1000);
        for (const auto &[part, value] : {std::pair(&NodeFades::Look::glow, 1.0), std::pair(&NodeFades::Look::source, 1.0),
                                          std::pair(&NodeFades::Look::strong, 1.0), std::pair(&NodeFades::Look::selected, 0.0),
                                          std::pair(&NodeFades::Look::selectedGlow, 0.0)})
            QCOMPARE(fades.lookOf("a", 1140).*part, value);
        QCOMPARE(fades.lookOf("b", 1140).glow, 1.0);
        // The pointer leaving does not take the target's look.
        fades.sync({"s"}, "s", {}, {}, 2000);
        QCOMPARE(fades.lookOf("a", 2140).glow, 1.0);
        QCOMPARE(fades.lookOf("b", 2140).glow, 0.0);
        fades.setTarget({}, 3000);
        QCOMPARE(fades.lookOf("a", 3070).source, 0.5);
        QCOMPARE(fades.lookOf("a", 3140).glow, 0.0);
        QVERIFY(!fades.special(3140).contains("a"));
    }

    void aDragOfABoxIsOneUndoStep() {
        QTemporaryDir tmp;
        AppServices services;
        await(AppServices::start(services, {.dataDir = tmp.path()}));
        const MapPtr map = mapWith({{0, 0}});
        await(services.state->save(map));
        EditorController editor;
        editor.setState(services.state.get());
        QVERIFY(editor.open(map->id));

        QQuickWindow window;
        window.resize(400, 400);
        CanvasNodes boxes(window.contentItem());
        boxes.setSize({MapCanvas::kSize, MapCanvas::kSize});
        // The map origin at (200, 200) of the window.
        boxes.setPosition({200 - kOrigin, 200 - kOrigin});
        boxes.setEditor(&editor);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto drag = [&](int dx) {
            QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(200, 200));
            for (int i = 1; i <= 5; ++i)
                QTest::mouseMove(&window, QPoint(200 + i * dx / 5, 200));
            QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(200 + dx, 200));
        };
        drag(50);
        QCOMPARE(map->nodes[0].x, 50.0);
        drag(-50); // the box has moved, but still holds the point pressed
        QCOMPARE(map->nodes[0].x, 0.0);
        QCOMPARE(editor.undoCount(), 2);
        editor.undo();
        QCOMPARE(map->nodes[0].x, 50.0);
        editor.leave();
        (void)QTest::qWaitFor([&] { return editor.pendingSaves() == 0; }, 10000);
    }
};

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
