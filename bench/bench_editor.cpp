// SPDX-License-Identifier: Apache-2.0

// How long the editor takes to produce each frame with a big map: maps of
// 200, 2,000 and 20,000 nodes and as many links in the real application shell
// at 1280×800, in the render loop the program runs (printed), while (a) one
// node is dragged in a circle and then to and fro over its neighbours, (b)
// the view pans and (c) it zooms out to 0.25 and back. First it times the
// flat floor: a plain window of the same size that changes all over every
// frame. Before each phase it times that phase's picture floor: the window's
// own picture, grabbed then, shown as one texture and moved, scaled or (for
// a drag) with the node's part moved as the phase moves the view. Prints per
// phase the median, 95th percentile and its ratio to both floors, frames per
// input step, the process's CPU time per second and the CPU time per shown
// frame (all threads and the X server's), the GUI thread's CPU time and the
// syncs per frame (and, at the end, how they grow from the smallest map to
// the largest: `editor_gui_growth <worst phase>`), the peak memory, and last
// `editor_ratio <worst phase at 2,000 / flat floor>`, `editor_picture_ratio
// <worst phase at 2,000 / its picture floor>`, `editor_frames_per_step <worst
// phase>` and `editor_cpu_ms_per_frame <2,000-node pan>`. The 2,000-node map
// is timed once more with every node and link coloured and every link
// labelled and pointed, then both again in turn; each phase's better p95 of
// the two rounds is printed beside the plain map's, and the worst ratio as
// `editor_looks_ratio`. Then it times how
// long a map of three nodes holding 10 MB of text each takes to open, against
// an empty map (`open_huge_ms`, `open_empty_ms`). With 2,000 nodes it also
// exports the map to PNG as the menu does and prints the longest frame
// meanwhile against the floor (`export_ratio`).
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_editor
//
// With --shot FILE it instead opens a built-in template map, sets up what
// --select/--link/--menu/--tags/--rename/--pdf/--template ask for, and saves a
// picture of the window (--light for the light theme); --map FILE pictures
// that map instead, and --export DIR also writes its PNG and SVG export there.
#include "app_services.h"
#include "bench_common.h"
#include "bench_window.h"
#include "editor/map_canvas.h"
#include "editor/map_export.h"
#include "qml_types.h"
#include "services/map_templates.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <map>
#include <string>
#include <numbers>
#include <string_view>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

constexpr int kTickMs = 16;
// The six colours and one "#rrggbb".
const QString NodeColours[7] = {"1", "2", "3", "4", "5", "6", "#3366cc"};

// A big map laid out as people make them: boxes in loose rows and columns over
// most of the canvas, each linked to a neighbour a cell or two away.
MapPtr localMap(int nodes, QRandomGenerator &rng) {
    MapPtr map = Corvala::empty(QStringLiteral("Stor karta %1").arg(nodes));
    const int cols = int(std::ceil(std::sqrt(nodes * 1.25)));
    // Past 2,000 nodes the map grows beyond the canvas at the same density.
    const double extent = 5800.0 * std::sqrt(std::max(1.0, nodes / 2000.0));
    const double dx = extent / cols, dy = extent / std::ceil(double(nodes) / cols);
    for (int i = 0; i < nodes; ++i) {
        MapNode n;
        n.id = map->newNodeId();
        n.text = QStringLiteral("Idé %1").arg(i);
        n.x = (i % cols - cols / 2.0) * dx + rng.bounded(20.0) - 10;
        n.y = (i / cols - nodes / cols / 2.0) * dy + rng.bounded(20.0) - 10;
        map->nodes.append(n);
    }
    for (int i = 0; i < nodes; ++i) {
        const int step = rng.bounded(2) ? 1 + rng.bounded(2) : cols * (1 + rng.bounded(2));
        const int j = (i + step) % nodes;
        map->edges.append(MapEdge{map->nodes[i].id, map->nodes[j].id});
    }
    return map;
}

// The same map with every node and link coloured, every link labelled and
// pointed: what a map that uses all of them costs beside one that uses none.
MapPtr withLooks(const MapPtr &plain) {
    MapPtr map = std::make_shared<Corvala>(*plain);
    map->id = Corvala::newId();
    map->title += QStringLiteral(" med etiketter och färger");
    for (qsizetype i = 0; i < map->nodes.size(); ++i)
        map->nodes[i].color = NodeColours[i % 7];
    for (qsizetype i = 0; i < map->edges.size(); ++i) {
        MapEdge &e = map->edges[i];
        e.id = Corvala::newId();
        e.label = QStringLiteral("leder till %1").arg(i);
        e.color = NodeColours[(i + 3) % 7];
        e.toEnd = MapEdge::kArrow;
        if (i % 3 == 0)
            e.fromEnd = MapEdge::kArrow;
    }
    return map;
}

void sendMouse(QQuickWindow *w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// (d) the map exported to PNG as from the menu: the window's frames (the
// snackbar counting) and the longest the event loop went unanswered, until
// the file is there. The longest frame against the floor is the figure.
bool exportPhase(QQuickItem *screen, FrameClock &clock, double floorMs) {
    QTemporaryDir dir;
    auto *exporter = screen->findChild<MapExporter *>();
    if (!exporter || !dir.isValid()) {
        std::fprintf(stderr, "no exporter\n");
        return false;
    }
    const QUrl file = QUrl::fromLocalFile(dir.filePath(QStringLiteral("map.png")));
    QElapsedTimer total, gap;
    double longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, gap.nsecsElapsed() / 1e6 - kTickMs);
        gap.restart();
    });
    clock.setRecording(true);
    total.start();
    gap.start();
    ticker.start();
    QMetaObject::invokeMethod(screen, "_write", Q_ARG(QVariant, QStringLiteral("png")), Q_ARG(QVariant, file));
    const bool done = waitUntil([&] { return !exporter->busy(); }, 300000);
    const double ms = total.nsecsElapsed() / 1e6;
    ticker.stop();
    settle(100);
    clock.setRecording(false);
    const std::vector<double> frames = clock.takeFrames();
    if (!done || !QFileInfo(file.toLocalFile()).size()) {
        std::fprintf(stderr, "the export did not finish\n");
        return false;
    }
    const double top = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    std::printf("  export frames %4zu  took %6.0f ms  max frame %6.2f ms  longest stall %6.2f ms\n", frames.size(), ms,
                top, longestGap);
    std::printf("export_max_ms %.2f\nexport_ratio %.2f\n", top, top / floorMs);
    return true;
}

struct Phase {
    const char *name;
    std::vector<double> frames;
    PhaseCost cost;
    PictureFloor floor;
};


// The floor is timed for as long as the shortest phase.
constexpr double kFloorSeconds = 3;

} // namespace

int main(int argc, char *argv[]) {
    QTemporaryDir data;
    if (!prepareWindowBench(data))
        return 1;
    QGuiApplication app(argc, argv);
    configureApplication();

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption shot(QStringLiteral("shot"), QStringLiteral("Save a picture instead."),
                                  QStringLiteral("file"));
    const QCommandLineOption light(QStringLiteral("light"), QStringLiteral("Light theme."));
    const QCommandLineOption select(QStringLiteral("select"), QStringLiteral("Select a node."));
    const QCommandLineOption link(QStringLiteral("link"), QStringLiteral("Select a node and enter link mode."));
    const QCommandLineOption menu(QStringLiteral("menu"), QStringLiteral("Open the menu."));
    const QCommandLineOption tags(QStringLiteral("tags"), QStringLiteral("Open the tags sheet."));
    const QCommandLineOption rename(QStringLiteral("rename"), QStringLiteral("Open the rename dialog."));
    const QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Open the PDF export's choice of pages."));
    const QCommandLineOption tpl(QStringLiteral("template"), QStringLiteral("Open the save-as-template dialog."));
    const QCommandLineOption big(QStringLiteral("big"), QStringLiteral("Picture the 2,000-node map instead."));
    const QCommandLineOption zoom(QStringLiteral("zoom"), QStringLiteral("Zoom for the picture."), QStringLiteral("z"),
                                  QStringLiteral("1"));
    const QCommandLineOption hide(
        QStringLiteral("hide"),
        QStringLiteral("Hide the editor's items of these names (comma-separated), to see what they cost."),
        QStringLiteral("names"));
    const QCommandLineOption mapFile(QStringLiteral("map"), QStringLiteral("Picture this map file instead."),
                                     QStringLiteral("file"));
    const QCommandLineOption exportTo(QStringLiteral("export"),
                                      QStringLiteral("Also export the pictured map to DIR/map.png and DIR/map.svg."),
                                      QStringLiteral("dir"));
    const QCommandLineOption selectAll(QStringLiteral("select-all"), QStringLiteral("Select every node."));
    const QCommandLineOption find(QStringLiteral("find"), QStringLiteral("Open the find field with this text."),
                                  QStringLiteral("text"));
    const QCommandLineOption sizesOption(QStringLiteral("sizes"),
                                         QStringLiteral("The map sizes timed (default 200,2000,20000)."),
                                         QStringLiteral("counts"), QStringLiteral("200,2000,20000"));
    parser.addOptions({sizesOption, shot, light, select, link, menu, tags, rename, pdf, tpl, big, zoom, hide, mapFile,
                       exportTo, selectAll, find});
    parser.process(app);
    const bool shooting = parser.isSet(shot);
    QList<int> kSizes;
    for (const QString &size : parser.value(sizesOption).split(u',', Qt::SkipEmptyParts))
        if (size.toInt() > 0)
            kSizes.append(size.toInt());

    // The maps, written before the repositories read the directory.
    const QString mapsDir = data.path() + QStringLiteral("/corvala/maps");
    QDir().mkpath(mapsDir);
    QStringList ids;
    const auto write = [&](const MapPtr &map) {
        QFile f(mapsDir + u'/' + map->id + QStringLiteral(".json"));
        f.open(QIODevice::WriteOnly);
        f.write(map->toJson());
        ids.append(map->id);
    };
    if (shooting && parser.isSet(big)) {
        QRandomGenerator rng(11);
        write(localMap(2000, rng));
    } else if (shooting && parser.isSet(mapFile)) {
        QFile f(parser.value(mapFile));
        MapPtr map = f.open(QIODevice::ReadOnly) ? Corvala::fromJson(f.readAll()) : nullptr;
        if (!map) {
            std::fprintf(stderr, "cannot read the map %s\n", qPrintable(parser.value(mapFile)));
            return 1;
        }
        write(map);
    } else if (shooting) {
        MapPtr map = MapTemplates::project();
        map->title = QStringLiteral("Projektplan");
        map->tags = {QStringLiteral("jobb"), QStringLiteral("q3")};
        write(map);
    } else {
        QRandomGenerator rng(11);
        for (int n : kSizes) {
            MapPtr map = localMap(n, rng);
            // The node dragged in the first phase, at the origin.
            map->nodes[0].x = 0;
            map->nodes[0].y = 0;
            write(map);
            if (n == 2000)
                write(withLooks(map));
        }
        write(Corvala::empty(QStringLiteral("Tom")));
        MapPtr huge = Corvala::empty(QStringLiteral("Långa texter"));
        for (int i = 0; i < 3; ++i) {
            MapNode n;
            n.id = huge->newNodeId();
            n.text = QStringLiteral("ord ").repeated(2'500'000);
            n.x = i * 300;
            huge->nodes.append(n);
        }
        write(huge);
    }

    AppServices services;
    if (!startServices(services))
        return 1;
    services.state->setTheme(parser.isSet(light) ? ThemeChoice::Light : ThemeChoice::Dark);
    // Reading every map for the gallery (the 10 MB texts among them) makes
    // the first peak, before any window: it counts in every peak below.
    if (!shooting) {
        printMemory(QStringLiteral("after reading the maps"));
        std::printf("peak memory after reading the maps: %.1f MiB\n", peakMemoryMiB());
    }

    Floor floor;
    if (!shooting) {
        std::printf("load average at the start: %.2f\n", loadAverage());
        floor = measureFloor(QSize(1280, 800), kFloorSeconds, kTickMs);
        if (!(floor.p95Ms > 0))
            return 1;
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = loadShell(engine);
    if (!window)
        return 1;
    FrameClock clock(window);
    if (!waitUntil([&] { return window->isExposed() && clock.framesSeen() > 0; }, 10000))
        return 1;
    clickAt(window, QPointF(window->width() / 2.0, window->height() / 2.0));
    QQuickItem *stack = findItem(window->contentItem(), QStringLiteral("stack"));
    // The gallery is the stack's current screen, not only made: the intro
    // hands over with a transition.
    const auto galleryShown = [&] {
        auto *top = stack->property("currentItem").value<QQuickItem *>();
        return top && findItem(top, QStringLiteral("mapGrid")) && !stack->property("busy").toBool();
    };
    if (!waitUntil(galleryShown, 15000)) {
        std::fprintf(stderr, "the gallery did not show\n");
        return 1;
    }

    // Opens a map as the gallery does and waits until its canvas is centred.
    qint64 openedInMs = 0;
    const auto openEditor = [&](const QString &id) -> QQuickItem * {
        QElapsedTimer opening;
        opening.start();
        auto *home = stack->property("currentItem").value<QQuickItem *>();
        QVariantMap ref;
        ref.insert(QStringLiteral("id"), id);
        QMetaObject::invokeMethod(home, "_open", Q_ARG(QVariant, QVariant(ref)));
        QQuickItem *canvas = nullptr;
        waitUntil(
            [&] {
                auto *top = stack->property("currentItem").value<QQuickItem *>();
                canvas = top ? findItem(top, QStringLiteral("editorCanvas")) : nullptr;
                return canvas && canvas->property("centred").toBool() && !stack->property("busy").toBool();
            },
            30000);
        openedInMs = opening.elapsed();
        if (canvas && parser.isSet(hide)) {
            auto *screen = stack->property("currentItem").value<QQuickItem *>();
            for (const QString &name : parser.value(hide).split(u',', Qt::SkipEmptyParts))
                if (QQuickItem *item = findItem(screen, name))
                    item->setVisible(false);
                else
                    std::fprintf(stderr, "no item named %s to hide\n", qPrintable(name));
        }
        settle(500);
        return canvas;
    };

    if (shooting) {
        QQuickItem *canvas = openEditor(ids.first());
        if (!canvas)
            return 1;
        auto *screen = stack->property("currentItem").value<QQuickItem *>();
        auto *editor = screen->property("editor").value<QObject *>();
        auto *map = services.state->activeMaps().first().get();
        QMetaObject::invokeMethod(canvas, "zoomAbout",
                                  Q_ARG(QPointF, QPointF(canvas->width() / 2, canvas->height() / 2)),
                                  Q_ARG(qreal, parser.value(zoom).toDouble()));
        if (parser.isSet(select) || parser.isSet(link))
            QMetaObject::invokeMethod(editor, "tapNode", Q_ARG(QString, map->nodes[1].id));
        if (parser.isSet(link))
            QMetaObject::invokeMethod(editor, "toggleLinkMode");
        if (parser.isSet(selectAll))
            QMetaObject::invokeMethod(editor, "selectAll");
        if (parser.isSet(find)) {
            QMetaObject::invokeMethod(findItem(screen, QStringLiteral("findBar")), "open");
            findItem(screen, QStringLiteral("findField"))->setProperty("text", parser.value(find));
            QMetaObject::invokeMethod(editor, "findNext");
        }
        if (parser.isSet(menu))
            QMetaObject::invokeMethod(findItem(screen, QStringLiteral("menuButton")), "clicked");
        if (parser.isSet(tags))
            QMetaObject::invokeMethod(screen, "_manageTags");
        if (parser.isSet(rename))
            QMetaObject::invokeMethod(screen, "_renameMap");
        if (parser.isSet(pdf))
            QMetaObject::invokeMethod(screen, "_export", Q_ARG(QVariant, QStringLiteral("pdf")));
        if (parser.isSet(tpl))
            QMetaObject::invokeMethod(screen, "_saveAsTemplate");
        settle(1200);
        if (parser.isSet(exportTo)) {
            auto *exporter = screen->findChild<MapExporter *>();
            const QDir dir(parser.value(exportTo));
            for (const QString &error :
                 {exporter->exportPng(QUrl::fromLocalFile(dir.filePath(QStringLiteral("map.png")))),
                  exporter->exportSvg(QUrl::fromLocalFile(dir.filePath(QStringLiteral("map.svg"))))})
                if (!error.isEmpty()) {
                    std::fprintf(stderr, "export: %s\n", qPrintable(error));
                    return 1;
                }
        }
        const QImage image = window->grabWindow();
        if (!image.save(parser.value(shot))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(shot)));
            return 1;
        }
        std::printf("%s\n", qPrintable(parser.value(shot)));
        return 0;
    }

    double worst = 0, worstPicture = 0, worstSteps = 0, panCpuPerFrame = 0;
    // Per phase and map size: the GUI thread's work and the sync per frame.
    std::map<std::string, std::map<int, double>> guiPerFrame;
    const char *worstPhase = "", *worstPicturePhase = "", *worstStepsPhase = "";
    int worstStepsNodes = 0;
    bool loopPrinted = false;
    // Each size; after the 2,000 nodes the same map with labels and colours,
    // and then both once more in turn: of each phase the better p95 of a
    // map's two rounds is compared, so that a burst of other work on the
    // machine during one round does not decide the ratio.
    struct Run {
        int nodes;
        bool looks;
        int map;    // its row in `ids`
        bool again; // the second round of the comparison
    };
    QList<Run> runs;
    for (int i = 0, map = 0; i < kSizes.size(); ++i) {
        runs.append({kSizes[i], false, map++, false});
        if (kSizes[i] == 2000) {
            const int plain = map - 1, looks = map++;
            runs.append({2000, true, looks, false});
            runs.append({2000, false, plain, true});
            runs.append({2000, true, looks, true});
        }
    }
    const int kMapsTimed = runs.isEmpty() ? 0 : runs.last().map + 1;
    QHash<QString, double> plainP95, looksP95;
    for (int which = 0; which < int(runs.size()); ++which) {
        QQuickItem *canvas = openEditor(ids[runs[which].map]);
        if (!canvas) {
            std::fprintf(stderr, "the editor did not open\n");
            return 1;
        }
        if (!loopPrinted) {
            std::printf("render loop: %s (%s)\n", renderLoopName(window, clock),
                        qPrintable(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default backend")
                                                                               : QQuickWindow::sceneGraphBackend()));
            loopPrinted = true;
        }
        const int nodes = runs[which].nodes;
        const bool looks = runs[which].looks, again = runs[which].again;
        QQuickItem *surface = findItem(canvas, QStringLiteral("canvas"));
        const QPointF centre = surface->mapToScene(QPointF(MapCanvas::kCentre, MapCanvas::kCentre));
        // The first node's box and shadow: what moves in the drag's floor.
        const QRect nodeRect = QRectF(centre - QPointF(90, 50), QSizeF(180, 100)).toAlignedRect();
        const auto picturedDrag = [&](const std::function<QPointF(double)> &at) {
            return [&, at](QQuickItem *, QQuickItem *detail, double t) {
                const QPointF d = at(t) - centre;
                detail->setPosition(QPointF(nodeRect.topLeft()) + d);
            };
        };
        std::vector<Phase> phases;
        // Each phase, and then its picture floor moved the same way.
        const auto run = [&](const char *name, double seconds, const std::function<void(double)> &step,
                             const std::function<void(QQuickItem *, QQuickItem *, double)> &floorMove,
                             bool drag) {
            Phase phase{name, {}, {}, {}};
            phase.floor = measurePictureFloor(window, clock, seconds, kTickMs, floorMove, drag ? nodeRect : QRect());
            if (drag)
                sendMouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton);
            phase.frames = measureFrames(clock, seconds, kTickMs, step, &phase.cost);
            if (drag)
                sendMouse(window, QEvent::MouseButtonRelease, centre, Qt::NoButton);
            settle(300);
            phases.push_back(std::move(phase));
        };
        // (a) the first node, at the origin, dragged by its body in a circle.
        const double radius = 120;
        const auto circle = [&](double t) {
            const double a = t * 2 * std::numbers::pi / 1.5;
            return centre + QPointF(radius * std::sin(a), radius * (1 - std::cos(a)) * 0.6);
        };
        run(
            "drag", 3, [&](double t) { sendMouse(window, QEvent::MouseMove, circle(t), Qt::LeftButton); },
            picturedDrag(circle), true);
        // (a2) the same node dragged to and fro along its row, over and under
        // the nodes it meets, which lie above or below it by their order.
        const auto row = [&](double t) { return centre + QPointF(350 * std::sin(t * 2 * std::numbers::pi / 1.5), 0); };
        run(
            "over", 3, [&](double t) { sendMouse(window, QEvent::MouseMove, row(t), Qt::LeftButton); },
            picturedDrag(row), true);
        // (b) panning back and forth and round.
        const auto panned = [](double t) { return QPointF(400 * std::sin(t * 2.1), 250 * std::sin(t * 1.3)); };
        QPointF last(0, 0);
        run(
            "pan", 3,
            [&](double t) {
                const QPointF p = panned(t);
                QMetaObject::invokeMethod(canvas, "panBy", Q_ARG(qreal, p.x() - last.x()),
                                          Q_ARG(qreal, p.y() - last.y()));
                last = p;
            },
            [&](QQuickItem *picture, QQuickItem *, double t) {
                const QPointF p = panned(t);
                picture->setPosition(QPointF(-2 * window->width() + p.x(), -2 * window->height() + p.y()));
            },
            false);
        // (c) out to 0.25 and back to 1 about the window's middle.
        const auto zoomed = [](double t) { return t < 2 ? std::pow(0.25, t / 2) : std::pow(0.25, (4 - t) / 2); };
        double zoom = 1;
        run(
            "zoom", 4,
            [&](double t) {
                const double wanted = zoomed(t);
                QMetaObject::invokeMethod(canvas, "zoomAbout", Q_ARG(QPointF, QPointF(640, 400)),
                                          Q_ARG(qreal, wanted / zoom));
                zoom = wanted;
            },
            [&](QQuickItem *picture, QQuickItem *, double t) { picture->setScale(zoomed(t)); }, false);
        std::printf(looks ? "%d nodes and %d links, all coloured, the links labelled and pointed%s:\n"
                          : "%d nodes and %d links%s:\n",
                    nodes, nodes, again ? " (again)" : "");
        for (const Phase &p : phases) {
            if (p.frames.empty() || p.floor.frames.empty()) {
                std::printf("  %-5s no frames\n", p.name);
                continue;
            }
            const double p95 = percentile(p.frames, 95);
            const double top = *std::max_element(p.frames.begin(), p.frames.end());
            const double pictureP95 = percentile(p.floor.frames, 95);
            std::printf("  %-5s frames %4zu  median %6.2f ms  p95 %6.2f ms  max %6.2f ms  ratio %5.2f  "
                        "max/floor %5.2f\n",
                        p.name, p.frames.size(), median(p.frames), p95, top, p95 / floor.p95Ms, top / floor.p95Ms);
            std::printf("        picture floor p95 %6.2f ms  picture ratio %5.2f  max/picture %5.2f  "
                        "frames/step %4.2f (floor %4.2f)  cpu %5.0f ms/s (floor %5.0f)  "
                        "cpu/frame %5.2f ms (floor %5.2f, with the X server)\n"
                        "        gui thread and sync %5.2f ms/frame (floor %5.2f)\n",
                        pictureP95, p95 / pictureP95, top / pictureP95, p.cost.framesPerStep(),
                        p.floor.cost.framesPerStep(), p.cost.cpuPerSecond(), p.floor.cost.cpuPerSecond(),
                        p.cost.cpuPerFrame(), p.floor.cost.cpuPerFrame(), p.cost.guiPerFrame(),
                        p.floor.cost.guiPerFrame());
            if (nodes == 2000) {
                QHash<QString, double> &best = looks ? looksP95 : plainP95;
                const QString name = QString::fromLatin1(p.name);
                best.insert(name, best.contains(name) ? std::min(best.value(name), p95) : p95);
            }
            if (looks || again)
                continue;
            guiPerFrame[p.name][nodes] = p.cost.guiPerFrame();
            if (nodes == 2000 && p95 > worst) {
                worst = p95;
                worstPhase = p.name;
            }
            if (nodes == 2000 && p95 / pictureP95 > worstPicture) {
                worstPicture = p95 / pictureP95;
                worstPicturePhase = p.name;
            }
            if (p.cost.framesPerStep() > worstSteps) {
                worstSteps = p.cost.framesPerStep();
                worstStepsPhase = p.name;
                worstStepsNodes = nodes;
            }
            if (nodes == 2000 && std::string_view(p.name) == "pan")
                panCpuPerFrame = p.cost.cpuPerFrame();
        }
        auto *top = stack->property("currentItem").value<QQuickItem *>();
        // The editing's own peak, before the export's picture adds to it.
        if (nodes == 2000 && !looks && !again) {
            printMemory(QStringLiteral("while editing"));
            std::printf("peak memory while editing: %.1f MiB\n", peakMemoryMiB());
        }
        if (nodes == 2000 && !looks && !again && !exportPhase(top, clock, floor.p95Ms))
            return 1;
        if (nodes == 20000)
            std::printf("peak memory with 20,000 nodes: %.1f MiB\n", peakMemoryMiB());
        QMetaObject::invokeMethod(findItem(top, QStringLiteral("backButton")), "clicked");
        waitUntil([&] { return !stack->property("busy").toBool(); }, 5000);
        settle(300);
    }
    double worstLooks = 0;
    QString worstLooksPhase;
    if (!looksP95.isEmpty())
        std::printf("2000 nodes with labels and colours beside the plain map, the better p95 of two rounds:\n");
    for (const char *name : {"drag", "over", "pan", "zoom"}) {
        const QString phase = QString::fromLatin1(name);
        if (!(plainP95.value(phase) > 0) || !looksP95.contains(phase))
            continue;
        const double ratio = looksP95.value(phase) / plainP95.value(phase);
        std::printf("  %-5s p95 %6.2f ms against %6.2f ms, ratio %4.2f\n", name, looksP95.value(phase),
                    plainP95.value(phase), ratio);
        if (ratio > worstLooks) {
            worstLooks = ratio;
            worstLooksPhase = phase;
        }
    }
    qint64 openMs[2] = {};
    const int kOthers = kMapsTimed;
    for (int which : {kOthers, kOthers + 1}) {
        if (!openEditor(ids[which])) {
            std::fprintf(stderr, "the editor did not open\n");
            return 1;
        }
        openMs[which - kOthers] = openedInMs;
        auto *top = stack->property("currentItem").value<QQuickItem *>();
        QMetaObject::invokeMethod(findItem(top, QStringLiteral("backButton")), "clicked");
        waitUntil([&] { return !stack->property("busy").toBool(); }, 5000);
        settle(300);
    }
    std::printf("open_empty_ms %lld\nopen_huge_ms %lld\n", openMs[0], openMs[1]);
    std::printf("load average at the end: %.2f\n", loadAverage());
    std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
    std::printf("editor_p95_ms %.2f (%s)\n", worst, worstPhase);
    std::printf("editor_ratio %.2f\n", worst / floor.p95Ms);
    std::printf("editor_picture_ratio %.2f (%s)\n", worstPicture, worstPicturePhase);
    std::printf("editor_frames_per_step %.2f (%s, %d nodes)\n", worstSteps, worstStepsPhase, worstStepsNodes);
    std::printf("editor_cpu_ms_per_frame %.2f\n", panCpuPerFrame);
    if (worstLooks > 0)
        std::printf("editor_looks_ratio %.2f (%s)\n", worstLooks, qPrintable(worstLooksPhase));
    // How the per-frame work grows from the smallest map to the largest.
    double growth = 0;
    std::string growthPhase;
    for (const auto &[name, bySize] : guiPerFrame) {
        if (bySize.size() < 2 || bySize.begin()->second <= 0)
            continue;
        const double g = bySize.rbegin()->second / bySize.begin()->second;
        std::printf("gui per frame %-5s", name.c_str());
        for (const auto &[size, ms] : bySize)
            std::printf("  %d: %.2f ms", size, ms);
        std::printf("  (x%.2f)\n", g);
        if (g > growth) {
            growth = g;
            growthPhase = name;
        }
    }
    if (growth > 0)
        std::printf("editor_gui_growth %.2f (%s)\n", growth, growthPhase.c_str());
    return 0;
}
