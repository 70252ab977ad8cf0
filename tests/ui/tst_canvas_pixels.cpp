// SPDX-License-Identifier: Apache-2.0

// What only the canvas's pixels show, in a real window (run under Xvfb:
// the offscreen platform does not draw the canvas's geometry).
#include "../core/test_support.h"
#include "app_services.h"
#include "app_state.h"
#include "editor/canvas_nodes.h"
#include "models/link_curve.h"
#include "node_style.h"
#include "pixel_support.h"
#include "services/map_templates.h"
#include "theme.h"

#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

constexpr QSize kWindow(640, 480);

struct Node {
    double x, y, w = 160, h = 64;
    QString text;
};

// An editor canvas in its own window, showing `map` with the map origin in
// the middle at zoom 1.
class Canvas {
public:
    explicit Canvas(const MapPtr &map) : m_map(map) {
        await(AppServices::start(m_services, {.dataDir = m_tmp.path()}));
        await(m_services.state->save(map));
        m_editor.setState(m_services.state.get());
        if (!m_editor.open(map->id))
            qFatal("the map did not open");
        const QString qml = m_tmp.filePath(QStringLiteral("canvas.qml"));
        QFile f(qml);
        f.open(QIODevice::WriteOnly);
        f.write("import Corvala\nEditorCanvas {}\n");
        f.close();
        m_view.engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view.setInitialProperties({{QStringLiteral("editor"), QVariant::fromValue(&m_editor)}});
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.resize(kWindow);
        m_view.setSource(QUrl::fromLocalFile(qml));
        m_view.show();
        if (!QTest::qWaitForWindowExposed(&m_view) || !m_view.rootObject())
            qFatal("the canvas did not show");
        if (!QTest::qWaitFor([&] { return m_view.rootObject()->property("centred").toBool(); }, kEventGuardMs))
            qFatal("the canvas did not centre its view");
    }
    ~Canvas() {
        m_editor.leave();
        if (!QTest::qWaitFor([&] { return m_editor.pendingSaves() == 0; }, kEventGuardMs))
            qWarning("the canvas's map was still being saved");
    }

    EditorController &editor() { return m_editor; }
    QQuickView &view() { return m_view; }
    QString id(int i) const { return m_map->nodes[i].id; }

    // Where node `i`'s box is in the window.
    QRect boxOf(int i) const {
        const MapNode &n = m_map->nodes[i];
        return QRectF(kWindow.width() / 2.0 + n.x - n.w / 2, kWindow.height() / 2.0 + n.y - n.h / 2, n.w, n.h)
            .toAlignedRect();
    }

    // The window once it has stopped changing: fades ended, labels drawn.
    QImage settled() {
        QImage last = m_view.grabWindow();
        for (int tries = 0; tries < 100; ++tries) {
            QTest::qWait(60);
            QImage now = m_view.grabWindow();
            if (now == last)
                return now;
            last = std::move(now);
        }
        qWarning("the canvas did not settle");
        return last;
    }

private:
    QTemporaryDir m_tmp;
    AppServices m_services;
    EditorController m_editor;
    QQuickView m_view;
    MapPtr m_map;
};

MapPtr mapOf(const QList<Node> &nodes) {
    MapPtr map = Corvala::empty(QStringLiteral("Bilder"));
    for (const Node &n : nodes) {
        MapNode node;
        node.id = map->newNodeId();
        node.x = n.x;
        node.y = n.y;
        node.w = n.w;
        node.h = n.h;
        node.text = n.text;
        map->nodes.append(node);
    }
    return map;
}

// Pixels of `a` and `b` inside `rect` that differ.
int differing(const QImage &a, const QImage &b, const QRect &rect) {
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

QQuickItem *itemNamed(QQuickItem *item, const QString &name) {
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// Pixels of `a` and `b` more than a few units apart in some channel.
int mostApart(const QImage &a, const QImage &b) {
    int beyond = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))})
                > 6)
                ++beyond;
        }
    return beyond;
}

// A box's inside, clear of its antialiased edge and its rounded corners.
QRect inside(const QRect &box) { return box.adjusted(12, 3, -12, -3); }

} // namespace

Q_DECLARE_METATYPE(Node)

class TestCanvasPixels : public QObject {
    Q_OBJECT

private slots:
    // Where two nodes overlap, the later one lies whole above the earlier:
    // inside its box the picture is the one it makes alone.
    void laterNodesLieWholeAboveEarlier_data() {
        QTest::addColumn<QList<Node>>("nodes");
        QTest::addColumn<int>("selected");
        const QList<Node> pair{{-40, -10, 160, 64, QStringLiteral("Tidigare nod med text")},
                               {40, 10, 160, 64, QStringLiteral("Senare nod")}};
        QTest::newRow("later over earlier") << pair << -1;
        QTest::newRow("earlier selected") << pair << 0;
        QTest::newRow("later selected") << pair << 1;
        QTest::newRow("three deep") << QList<Node>{pair[0], pair[1], {0, 30, 160, 64, QStringLiteral("Överst")}}
                                    << 1;
    }
    void laterNodesLieWholeAboveEarlier() {
        QFETCH(QList<Node>, nodes);
        QFETCH(int, selected);
        const int later = 1;
        QImage together, alone;
        QRect box;
        for (const bool away : {false, true}) {
            QList<Node> placed = nodes;
            if (away)
                placed[0].x += 2000; // the earlier node off screen
            Canvas canvas(mapOf(placed));
            if (selected >= 0)
                canvas.editor().tapNode(canvas.id(selected));
            (away ? alone : together) = canvas.settled();
            box = inside(canvas.boxOf(later));
        }
        // What lies above the later node (a third one) covers both alike.
        QCOMPARE(differing(together, alone, box), 0);
    }

    // The later node's drop shadow falls on the earlier node's box.
    void aLaterShadowFallsOnTheEarlierBox() {
        const QList<Node> nodes{{0, 0, 240, 120, {}}, {0, -40, 160, 40, {}}};
        QImage with, without;
        QRect below;
        for (const bool away : {false, true}) {
            QList<Node> placed = nodes;
            if (away)
                placed[1].x += 2000;
            Canvas canvas(mapOf(placed));
            (away ? without : with) = canvas.settled();
            if (!away) {
                const QRect later = canvas.boxOf(1);
                below = QRect(later.center().x() - 20, later.bottom() + 3, 40, 3);
            }
        }
        // Darker there than on the earlier box alone.
        double darker = 0;
        for (int y = below.top(); y <= below.bottom(); ++y)
            for (int x = below.left(); x <= below.right(); ++x)
                darker += qGray(without.pixel(x, y)) - qGray(with.pixel(x, y));
        QVERIFY2(darker > below.width() * below.height() * 0.5, qPrintable(QString::number(darker)));
    }

    // A dragged node's link takes its label along, over the picture of the
    // rest: the label stands at the moved curve's middle, not where it was,
    // and its backing still lies over the line.
    void aDraggedLinkTakesItsLabel() {
        MapPtr map = mapOf({{-200, 0, 160, 64, QStringLiteral("Dras")}, {200, 0, 160, 64, QStringLiteral("Står")}});
        map->edges = {{map->nodes[0].id, map->nodes[1].id}};
        // Ink only at the top: the backing's middle, where the line runs, is bare.
        map->edges[0].label = QStringLiteral("¯¯¯¯¯¯¯¯");
        Canvas canvas(map);
        const QImage before = canvas.settled();
        const QPoint from = canvas.boxOf(0).center() + QPoint(0, 24);
        const QPoint by(0, 160);
        QTest::mousePress(&canvas.view(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&canvas.view(), from + by * i / 10);
        QCOMPARE(canvas.view().rootObject()->property("dragPictured").toString(), canvas.id(0));
        const QImage during = canvas.settled();
        const QPointF origin(kWindow.width() / 2.0, kWindow.height() / 2.0);
        const QPoint was =
            LinkCurve::between(origin + QPointF(-200, 0), origin + QPointF(200, 0)).pointAt(0.5).toPoint();
        const QPoint now = LinkCurve::between(origin + QPointF(-200, 0) + QPointF(by), origin + QPointF(200, 0))
                               .pointAt(0.5)
                               .toPoint();
        // Where the label was, the canvas is bare again; where it is, its backing.
        const QRect old(was - QPoint(20, 4), QSize(40, 8));
        QVERIFY(differing(before, during, old) > 100);
        QQuickItem *label = itemNamed(canvas.view().contentItem(), QStringLiteral("linkLabel:0"));
        QVERIFY(label);
        const QRectF at = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        QVERIFY2(at.contains(now),
                 qPrintable(QStringLiteral("label at %1,%2").arg(at.center().x()).arg(at.center().y())));
        const QColor surface = Theme::instance()->targetColor("surface");
        const QRect middle(int(at.left() + at.height() / 2), int(at.center().y()) - 2, int(at.width() - at.height()),
                           5);
        int through = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                through += channelDifference(during.pixel(x, y), surface.rgb()) > 3;
        QVERIFY2(through == 0, qPrintable(QString::number(through)));
        QTest::mouseRelease(&canvas.view(), Qt::LeftButton, {}, from + by);
        // Let go, the canvas's own label is at the same place.
        canvas.settled();
        label = itemNamed(canvas.view().contentItem(), QStringLiteral("linkLabel:0"));
        QVERIFY(label);
        QVERIFY(label->mapRectToScene(QRectF(0, 0, label->width(), label->height())).contains(now));
    }

    // A node dragged onto a later one passes under it once let go.
    void aNodeDraggedOverPassesUnder() {
        const QList<Node> nodes{{-300, 0, 160, 64, QStringLiteral("Dras")}, {0, 0, 160, 64, QStringLiteral("Ligger")}};
        Canvas alone(mapOf(nodes));
        const QImage before = alone.settled();
        const QRect target = inside(alone.boxOf(1));

        Canvas canvas(mapOf(nodes));
        const QPoint from = canvas.boxOf(0).center() + QPoint(0, 24); // its lower margin, not the text
        QTest::mousePress(&canvas.view(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&canvas.view(), from + QPoint(i * 28, 0));
        // Meanwhile it is drawn over a picture of the rest.
        QCOMPARE(canvas.view().rootObject()->property("dragPictured").toString(), canvas.id(0));
        QTest::mouseRelease(&canvas.view(), Qt::LeftButton, {}, from + QPoint(280, 0));
        QCOMPARE(canvas.view().rootObject()->property("dragPictured").toString(), QString());
        QVERIFY(canvas.boxOf(0).intersects(canvas.boxOf(1)));
        QCOMPARE(differing(before, canvas.settled(), target), 0);
    }

    // The built-in templates: wherever two boxes overlap, the later one shows whole.
    void templatesDrawTheirOverlapsInOrder() {
        for (const MapPtr &tpl : {MapTemplates::fishbone(), MapTemplates::radial(), MapTemplates::tree(),
                                  MapTemplates::project(), MapTemplates::compare()}) {
            QList<std::pair<int, int>> pairs;
            for (int i = 0; i < tpl->nodes.size(); ++i)
                for (int j = i + 1; j < tpl->nodes.size(); ++j) {
                    const MapNode &a = tpl->nodes[i], &b = tpl->nodes[j];
                    if (QRectF(a.x - a.w / 2, a.y - a.h / 2, a.w, a.h)
                            .intersects(QRectF(b.x - b.w / 2, b.y - b.h / 2, b.w, b.h)))
                        pairs.append({i, j});
                }
            for (const auto &[earlier, later] : pairs) {
                MapPtr map = Corvala::fromJson(tpl->toJson());
                // The later node in the middle of the window.
                const double dx = -map->nodes[later].x, dy = -map->nodes[later].y;
                for (MapNode &n : map->nodes) {
                    n.x += dx;
                    n.y += dy;
                }
                Canvas together(map);
                const QImage a = together.settled();
                map->nodes[earlier].x += 3000;
                Canvas apart(Corvala::fromJson(map->toJson()));
                const QImage b = apart.settled();
                const QRect box = inside(together.boxOf(later));
                QVERIFY2(differing(a, b, box) == 0,
                         qPrintable(QStringLiteral("%1: node %2 under %3").arg(tpl->title).arg(earlier).arg(later)));
            }
        }
    }

    // Selecting a node moves no glyph of its text and changes no colour of it.
    void theTextIsTheSameSelectedOrNot() {
        for (const QString &text : {QStringLiteral("text som bryts vid kanten och fortsätter"),
                                    QStringLiteral("Idé"), QString()}) {
            Canvas canvas(mapOf({{0, 0, 160, 64, text}}));
            const QImage plain = canvas.settled();
            canvas.editor().tapNode(canvas.id(0));
            // The move handle's shadow reaches into the text area's corner.
            QQuickItem *root = canvas.view().rootObject();
            QTRY_VERIFY(itemNamed(root, QStringLiteral("moveHandle")));
            for (const char *name : {"moveHandle", "rightHandle", "bottomHandle", "cornerHandle"})
                itemNamed(root, QLatin1StringView(name))->setVisible(false);
            const QImage selected = canvas.settled();
            // The box's fill may round a shade differently under a wider
            // border; a glyph moved or coloured differently is far more.
            const QRect box = canvas.boxOf(0);
            const QRect area = NodeStyle::textArea(box).toAlignedRect();
            int moved = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb a = plain.pixel(x, y), b = selected.pixel(x, y);
                    const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                               std::abs(qBlue(a) - qBlue(b))});
                    if (most > 2)
                        ++moved;
                }
            QVERIFY2(moved == 0, qPrintable(QStringLiteral("%1: %2 pixels").arg(text).arg(moved)));
            // The border did change.
            QVERIFY(differing(plain, selected, canvas.boxOf(0)) > 0);
        }
    }

    // While the view pans, the canvas is shown from a picture of it; moved
    // by whole pixels, the picture is the live canvas but for rounding (a
    // picture drawn into a texture blends a few units differently; a glyph or
    // an edge a pixel off would differ by far more), and once the view rests
    // the canvas is drawn live again.
    void aPanShowsAPictureOfTheCanvasAsItIs() {
        MapPtr map = mapOf({{-150, -60, 160, 64, QStringLiteral("Första")},
                            {-60, -30, 160, 64, QStringLiteral("Över den första")},
                            {170, 90, 200, 80, QStringLiteral("En nod med två rader text")}});
        map->edges = {{map->nodes[0].id, map->nodes[2].id}};
        Canvas canvas(map);
        canvas.editor().tapNode(canvas.id(1));
        canvas.settled();
        QQuickItem *root = canvas.view().rootObject();
        QMetaObject::invokeMethod(root, "panBy", Q_ARG(qreal, 40), Q_ARG(qreal, -24));
        QVERIFY(root->property("moving").toBool());
        const QImage moving = canvas.view().grabWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!root->property("moving").toBool(), kEventGuardMs);
        const QImage live = canvas.settled();
        QVERIFY(differing(moving, live, QRect(QPoint(0, 0), kWindow)) > 0); // it was the picture
        QCOMPARE(mostApart(moving, live), 0);
    }

    // A change of one node shows as the map then is, as a canvas opened on
    // it draws it: a move (the node's drawing is moved where it lies), and a
    // change that is not one. A model row change that names no roles may be
    // of anything.
    void aChangedNodeIsDrawnAsTheMapIs_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("moved") << QStringLiteral("moved");
        QTest::newRow("resized") << QStringLiteral("resized");
        QTest::newRow("text, no roles named") << QStringLiteral("text");
    }
    void aChangedNodeIsDrawnAsTheMapIs() {
        QFETCH(QString, change);
        Canvas canvas(
            mapOf({{-150, -40, 160, 64, QStringLiteral("Första")}, {120, 60, 160, 64, QStringLiteral("Andra")}}));
        canvas.settled();
        const MapPtr map = canvas.editor().map();
        if (change == u"moved") {
            canvas.editor().moveNode(map->nodes[1].id, 30, -20);
        } else if (change == u"resized") {
            canvas.editor().resizeNode(map->nodes[1].id, 40, 20);
        } else {
            map->nodes[1].text = QStringLiteral("En annan text");
            NodeListModel *model = canvas.editor().nodes();
            const QModelIndex row = model->index(1);
            emit model->dataChanged(row, row);
        }
        const QImage changed = canvas.settled();
        Canvas fresh(Corvala::fromJson(map->toJson()));
        QCOMPARE(differing(changed, fresh.settled(), QRect(QPoint(0, 0), kWindow)), 0);
    }

    // A box lower than a line of text shows its text inside the box only:
    // below it the picture is as for a box without text.
    // A link's label stands on a backing of the canvas's colour: neither
    // the grid nor the line shows through it, only its text, which reads;
    // an arrowhead sits at each end where the curve meets the box. Both
    // themes.
    void labelsReadAndArrowsPointInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void labelsReadAndArrowsPointInBothThemes() {
        QFETCH(bool, dark);
        const auto make = [](bool looks) {
            MapPtr map = mapOf({{-200, -40, 160, 64, QStringLiteral("Start")},
                                {200, -40, 160, 64, QStringLiteral("Mål")},
                                {0, 140, 160, 64, QStringLiteral("Grön")}});
            map->edges = {{map->nodes[0].id, map->nodes[1].id}, {map->nodes[1].id, map->nodes[2].id}};
            if (looks) {
                map->edges[0].label = QStringLiteral("leder till");
                map->edges[0].fromEnd = MapEdge::kArrow;
                map->edges[0].toEnd = MapEdge::kArrow;
                map->nodes[2].color = QStringLiteral("4");
                map->edges[1].color = QStringLiteral("4");
                map->edges[1].toEnd = MapEdge::kArrow;
                // Ink only at the top of the line: the backing's middle, where
                // the link runs, is bare.
                map->edges[1].label = QStringLiteral("¯¯¯¯¯¯¯¯");
            }
            return map;
        };
        const int choice = Theme::instance() ? Theme::instance()->choice() : 0;
        const auto shot = [&](Canvas &canvas) {
            Theme::instance()->setChoice(int(dark ? AppState::ThemeChoice::Dark : AppState::ThemeChoice::Light));
            return canvas.settled();
        };
        Canvas plain(make(false));
        const QImage before = shot(plain);
        Canvas looks(make(true));
        const QImage after = shot(looks);
        if (const QString dir = qEnvironmentVariable("CORVALA_EXPORT_SHOTS"); !dir.isEmpty())
            after.save(QStringLiteral("%1/canvas-%2.png").arg(dir, dark ? "dark" : "light"));
        const QColor surface = Theme::instance()->targetColor("surface");
        const QColor text = Theme::instance()->targetColor("onSurface");
        const QColor primary = Theme::instance()->targetColor("primary");
        QVERIFY(NodeStyle::contrast(text, surface) >= 4.5);

        // The text's ink stands out from its backing.
        QQuickItem *label = itemNamed(looks.view().contentItem(), QStringLiteral("linkLabel:0"));
        QVERIFY(label && !label->childItems().isEmpty());
        const QRectF pill = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        QQuickItem *line = label->childItems().first();
        const QRect words = line->mapRectToScene(QRectF(0, 0, line->width(), line->height())).toAlignedRect();
        int ink = 0;
        for (int y = words.top(); y <= words.bottom(); ++y)
            for (int x = words.left(); x <= words.right(); ++x)
                ink += NodeStyle::contrast(after.pixelColor(x, y), surface) >= 3;
        QVERIFY2(ink > 20, qPrintable(QString::number(ink)));
        // Across the middle of a backing, where its link runs under it,
        // clear of its rounded ends: the backing's colour alone, neither the
        // line, its glow nor the grid.
        QQuickItem *bare = itemNamed(looks.view().contentItem(), QStringLiteral("linkLabel:1"));
        QVERIFY(bare);
        const QRectF backing = bare->mapRectToScene(QRectF(0, 0, bare->width(), bare->height()));
        const QRect middle(int(backing.left() + backing.height() / 2), int(backing.center().y()) - 2,
                           int(backing.width() - backing.height()), 5);
        QVERIFY(middle.width() > 20);
        int through = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                through += channelDifference(after.pixel(x, y), surface.rgb()) > 3;
        QVERIFY2(through == 0, qPrintable(QString::number(through)));
        // The line shows beside the backing, not on it.
        const QPoint beside(int(pill.left()) - 6, int(pill.center().y()));
        QVERIFY(channelDifference(after.pixel(beside), before.pixel(beside)) <= 3);

        // An arrowhead at each end of the labelled link, in the line's
        // colour, where the plain link has none.
        const QPointF origin(kWindow.width() / 2.0, kWindow.height() / 2.0);
        const LinkCurve curve = LinkCurve::between(origin + QPointF(-200, -40), origin + QPointF(200, -40));
        for (const auto &[box, atTo] : {std::pair(looks.boxOf(0), false), std::pair(looks.boxOf(1), true)}) {
            const LinkCurve::Arrow a = curve.arrowAt(QRectF(box), atTo);
            const QPoint in = ((a.tip + a.left + a.right) / 3).toPoint();
            QVERIFY2(channelDifference(after.pixel(in), primary.rgb()) < 40,
                     qPrintable(after.pixelColor(in).name() + u' ' + primary.name()));
            // Its wing, off the line: there only with the arrowhead.
            const QPoint wing = (a.left * 0.6 + a.tip * 0.2 + a.right * 0.2).toPoint();
            QVERIFY2(channelDifference(after.pixel(wing), primary.rgb()) < 60,
                     qPrintable(after.pixelColor(wing).name()));
            QVERIFY(channelDifference(after.pixel(wing), before.pixel(wing)) > 20);
        }
        Theme::instance()->setChoice(choice);
    }

    void lowBoxesKeepTheirTextInside() {
        for (const double h : {24.0, 34.0}) {
            Canvas withText(mapOf({{0, 0, 160, h, QStringLiteral("rad ett\nrad två")}}));
            Canvas empty(mapOf({{0, 0, 160, h, QStringLiteral(" ")}}));
            const QImage a = withText.settled(), b = empty.settled();
            const QRect box = withText.boxOf(0);
            const QRect around(box.left() - 30, box.top() - 30, box.width() + 60, box.height() + 60);
            int outside = 0;
            for (int y = around.top(); y <= around.bottom(); ++y)
                for (int x = around.left(); x <= around.right(); ++x)
                    if (!box.adjusted(1, 1, -1, -1).contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                        ++outside;
            QVERIFY2(outside == 0, qPrintable(QStringLiteral("%1 pixels outside a box %2 high").arg(outside).arg(h)));
        }
    }
};

QTEST_MAIN(TestCanvasPixels)
#include "tst_canvas_pixels.moc"
