// SPDX-License-Identifier: Apache-2.0

// How long the gallery takes to produce each frame while it scrolls: 2,000 maps
// of 30 nodes and 30 links, the real application shell in a 1280×800 window,
// the list scrolled from top to bottom and back at a steady pace.
//
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_gallery [--view mapGrid] [--speed 2400]
//
// It runs the render loop the program gets (printed). A frame's cost is the
// time from the window's update request to the end of the frame (polish,
// animation, sync, render, swap) plus the scroll steps that led to it, which
// stand in for a flick's animation. The waits between frames are not counted.
// Before scrolling it times the floor, a plain window of the same size that
// changes all over every frame, and prints `gallery_ratio <p95 / floor>`; and
// the picture floor, the gallery's own picture grabbed at the top, tiled and
// scrolled at the same pace for five seconds, for `gallery_picture_ratio
// <p95 / picture floor>`. The search's picture floor is the picture drawn
// again at each key.
// Then it times typing into the search: Ctrl+F opens the field and six keys
// follow, one a tick, ten times over (Escape clears the search between), and
// prints `gallery_search_ratio <p95 / floor>`, beside what a frame of the
// gallery costs with nothing changed; --search-only times only that.
//
// With --shot FILE it instead saves a picture of the gallery (--light for the
// light theme, --width for a narrower window, --maps for fewer maps, --search
// to type into the search first). --hide names items to leave out while
// scrolling, to see what each costs; --flat draws each card's face directly
// instead of from its picture, to compare both the cost and the pixels.
// --scroll-only and --still-only time only the scrolling or only frames of
// the gallery with nothing changed.
#include "app_services.h"
#include "util/heap_tuning.h"
#include "bench_common.h"
#include "bench_window.h"
#include "qml_types.h"
#include "services/auth_service.h"
#include "services/maps_repo.h"
#include "services/sync_service.h"
#include "services/user_templates_repo.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

constexpr int kMaps = 2000;
constexpr int kNodes = 30;
constexpr int kTickMs = 16;
constexpr int kTagMaps = 10;
// The floor (a plain window changing every frame) is timed this long first.
constexpr double kFloorSeconds = 3;

// What the search phase types, a key a tick: its first three keys keep all
// 2,000 maps, the last three narrow them to 1,111, 111 and 11 ("Karta 199",
// "Karta 1990" ...).
const QString kSearchKeys = QStringLiteral("ta 199");
constexpr int kSearchRounds = 10;

// A key pressed and let go, as a user's, to whatever has the keys.
void sendKey(QQuickWindow *window, int key, Qt::KeyboardModifiers modifiers, const QString &text) {
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, text);
        QCoreApplication::sendEvent(window, &event);
    }
}

void typeChar(QQuickWindow *window, QChar c) {
    const int key = c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
    sendKey(window, key, Qt::NoModifier, QString(c));
}

// Ten maps carrying `tags` distinct tags between them, in a data directory
// of their own.
void writeTaggedMaps(const QString &baseDir, int tags) {
    const QString dir = baseDir + QStringLiteral("/maps");
    QDir().mkpath(dir);
    QRandomGenerator rng(7);
    for (int i = 0; i < kTagMaps; ++i) {
        const MapPtr map = generatedMap(i, kNodes, rng);
        map->tags.clear();
        for (int t = i; t < tags; t += kTagMaps)
            map->tags.append(QStringLiteral("tagg %1").arg(t, 6, 10, QLatin1Char('0')));
        QFile f(dir + u'/' + map->id + QStringLiteral(".json"));
        f.open(QIODevice::WriteOnly);
        f.write(map->toJson());
    }
}

struct TagTimes {
    double homeMs = -1; // from loading the shell until the tag row is filled
    double editMs = -1; // from saving a map with one more tag until the row shows it
};

// Starts the shell on ten maps with `tags` tags, clicks past the intro and
// times the home screen's arrival with its tag row, then one edit of a tag.
TagTimes timeTags(const QString &baseDir, int tags) {
    TagTimes out;
    writeTaggedMaps(baseDir, tags);
    AppServices services;
    if (!startServices(services, baseDir))
        return out;
    QQmlApplicationEngine engine;
    QElapsedTimer clock;
    clock.start();
    QQuickWindow *window = loadShell(engine);
    if (!window || !waitUntil([&] { return window->isExposed(); }, 10000))
        return out;
    clickAt(window, QPointF(window->width() / 2.0, window->height() / 2.0));
    QQuickItem *row = nullptr;
    const bool shown = waitUntil(
        [&] {
            row = findItem(window->contentItem(), QStringLiteral("mapGrid"));
            row = row ? findItem(row, QStringLiteral("tagRow")) : nullptr;
            return row && (tags == 0 || (row->isVisible() && number(row, "count") == tags + 1));
        },
        10 * 60 * 1000);
    if (!shown)
        return out;
    out.homeMs = double(clock.nsecsElapsed()) / 1e6;
    settle(300);

    const MapPtr map = services.state->activeMaps().first();
    map->tags.append(QStringLiteral("en tagg till"));
    clock.restart();
    auto save = services.state->save(map);
    if (waitUntil([&] { return row->isVisible() && number(row, "count") == tags + 2; }, 10 * 60 * 1000))
        out.editMs = double(clock.nsecsElapsed()) / 1e6;
    return out;
}

// Hides the items named in `hidden` below `item`, and with `flat` has the
// cards draw their faces directly.
void adjustCards(QQuickItem *root, const QStringList &hidden, bool flat) {
    // Collected first: turning a layer off deletes the items that showed it.
    QList<QQuickItem *> faces;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        if (hidden.contains(item->objectName()))
            item->setVisible(false);
        if (flat && item->objectName() == QStringLiteral("cardFace"))
            faces.append(item);
        for (QQuickItem *child : item->childItems())
            walk(child);
    };
    walk(root);
    for (QQuickItem *face : faces)
        if (auto *layer = face->property("layer").value<QObject *>())
            layer->setProperty("enabled", false);
}

} // namespace

int main(int argc, char *argv[]) {
    // The maps go to a data directory of their own, before anything reads it.
    limitHeapGrowth();
    QTemporaryDir data;
    if (!prepareWindowBench(data))
        return 1;
    QGuiApplication app(argc, argv);
    configureApplication();

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption viewOption(QStringLiteral("view"),
                                        QStringLiteral("objectName of the gallery's Flickable (default mapGrid)."),
                                        QStringLiteral("name"), QStringLiteral("mapGrid"));
    const QCommandLineOption speedOption(QStringLiteral("speed"),
                                         QStringLiteral("Scrolling speed in px/s (default 2400)."),
                                         QStringLiteral("px"), QStringLiteral("2400"));
    const QCommandLineOption shot(QStringLiteral("shot"), QStringLiteral("Save a picture of the gallery to FILE."),
                                  QStringLiteral("file"));
    const QCommandLineOption light(QStringLiteral("light"), QStringLiteral("Light theme (with --shot)."));
    const QCommandLineOption widthOption(QStringLiteral("width"),
                                         QStringLiteral("Window width for --shot (default 1280)."),
                                         QStringLiteral("px"), QStringLiteral("1280"));
    const QCommandLineOption mapsOption(QStringLiteral("maps"),
                                        QStringLiteral("How many maps --shot shows (default 2000)."),
                                        QStringLiteral("count"), QString::number(kMaps));
    const QCommandLineOption searchOption(
        QStringLiteral("search"), QStringLiteral("Text typed into the search before --shot."), QStringLiteral("text"));
    const QCommandLineOption searchOnly(QStringLiteral("search-only"),
                                        QStringLiteral("Time only the typing into the search."));
    const QCommandLineOption hideOption(
        QStringLiteral("hide"),
        QStringLiteral("Hide the items of these object names while scrolling and in the still frames (comma-separated: auroraGlows, cardFrame, "
                       "cardPreview, cardTitle, tagArea, nodePill, linkPill, cardDate, trashButton), to see what "
                       "they cost."),
        QStringLiteral("names"));
    const QCommandLineOption flat(QStringLiteral("flat"),
                                  QStringLiteral("Draw each card's face directly, not from its picture (to compare)."));
    const QCommandLineOption hoverOption(QStringLiteral("hover"),
                                         QStringLiteral("With --shot, the pointer rests on the first card."));
    const QCommandLineOption tabOption(QStringLiteral("tab"),
                                       QStringLiteral("With --shot, press Tab this many times first."),
                                       QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption stillOnly(QStringLiteral("still-only"),
                                       QStringLiteral("Time only frames of the gallery with nothing changed."));
    const QCommandLineOption scrollOnly(QStringLiteral("scroll-only"),
                                        QStringLiteral("Time only the scrolling (for a profiler)."));
    parser.addOptions({viewOption, speedOption, shot, light, widthOption, mapsOption, searchOption, searchOnly,
                       scrollOnly, stillOnly, flat, hoverOption, tabOption, hideOption});
    parser.process(app);
    const QString viewName = parser.value(viewOption);
    const double speed = parser.value(speedOption).toDouble();
    if (!(speed > 0)) {
        std::fprintf(stderr, "--speed must be a positive number\n");
        return 1;
    }

    if (parser.isSet(shot)) {
        writeMaps(data.path() + QStringLiteral("/corvala/maps"), parser.value(mapsOption).toInt(), kNodes, true);
        AppServices services;
        if (!startServices(services))
            return 1;
        services.state->setTheme(parser.isSet(light) ? ThemeChoice::Light : ThemeChoice::Dark);
        QQmlApplicationEngine engine;
        QQuickWindow *window = loadShell(engine);
        if (!window)
            return 1;
        window->resize(parser.value(widthOption).toInt(), 800);
        if (!waitUntil([&] { return window->isExposed(); }, 10000))
            return 1;
        clickAt(window, QPointF(window->width() / 2.0, window->height() / 2.0));
        QQuickItem *stack = findItem(window->contentItem(), QStringLiteral("stack"));
        const bool shown = waitUntil(
            [&] {
                auto *top = stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
                return top && findItem(top, QStringLiteral("mapGrid")) && !stack->property("busy").toBool();
            },
            15000);
        if (!shown) {
            std::fprintf(stderr, "the gallery did not show\n");
            return 1;
        }
        settle(500);
        if (parser.isSet(searchOption)) {
            sendKey(window, Qt::Key_F, Qt::ControlModifier, QString());
            settle(200);
            for (QChar c : parser.value(searchOption))
                typeChar(window, c);
        }
        adjustCards(window->contentItem(), {}, parser.isSet(flat));
        for (int i = 0; i < parser.value(tabOption).toInt(); ++i) {
            sendKey(window, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            settle(100);
        }
        if (parser.isSet(hoverOption)) {
            settle(300);
            const QPointF at(150, 300);
            QMouseEvent move(QEvent::MouseMove, at, at, window->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(window, &move);
        }
        settle(1500);
        if (!window->grabWindow().save(parser.value(shot))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(shot)));
            return 1;
        }
        std::printf("%s\n", qPrintable(parser.value(shot)));
        return 0;
    }

    // Many tags: the home screen's arrival and one tag edit, against the same
    // maps without tags in the same run.
    if (!parser.isSet(searchOnly) && !parser.isSet(scrollOnly) && !parser.isSet(stillOnly)) {
        // The first start also pays for compiling the components: not counted.
        std::vector<double> floorMs, taggedMs, editMs;
        for (int round = 0; round < 4; ++round) {
            QTemporaryDir none, many;
            const TagTimes floor = timeTags(none.path(), 0);
            const TagTimes tagged = timeTags(many.path(), 10000);
            if (floor.homeMs < 0 || tagged.homeMs < 0 || tagged.editMs < 0) {
                std::fprintf(stderr, "the home screen with tags was never shown\n");
                return 1;
            }
            if (round == 0)
                continue;
            floorMs.push_back(floor.homeMs);
            taggedMs.push_back(tagged.homeMs);
            editMs.push_back(tagged.editMs);
        }
        std::printf("10,000 tags on %d maps: home screen in %.0f ms (%.0f ms without tags), "
                    "a new tag shown in %.0f ms (medians of %zu)\n",
                    kTagMaps, median(taggedMs), median(floorMs), median(editMs), taggedMs.size());
        std::printf("tags_home_ratio %.2f\n", median(taggedMs) / median(floorMs));
    }

    // Where the memory goes: read at each step on the way to the gallery.
    printMemory(QStringLiteral("at the start"));
    writeMaps(data.path() + QStringLiteral("/corvala/maps"), kMaps, kNodes);
    AppServices services;
    if (!startServices(services))
        return 1;
    printMemory(QStringLiteral("with %1 maps loaded").arg(kMaps));
    const int loaded = int(services.state->activeMaps().size());
    if (loaded != kMaps) {
        std::fprintf(stderr, "expected %d maps, loaded %d\n", kMaps, loaded);
        return 1;
    }

    std::printf("load average at the start: %.2f\n", loadAverage());
    const Floor floor = measureFloor(QSize(1280, 800), kFloorSeconds, kTickMs);
    if (!(floor.p95Ms > 0))
        return 1;

    printMemory(QStringLiteral("after the floor's window"));

    QQmlApplicationEngine engine;
    QQuickWindow *window = loadShell(engine);
    if (!window)
        return 1;
    FrameClock clock(window);
    if (!waitUntil([&] { return window->isExposed() && clock.framesSeen() > 0; }, 10000)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }

    // Past the intro with a click, as a user would; it hands over to the gallery.
    QQuickItem *stack = findItem(window->contentItem(), QStringLiteral("stack"));
    QQuickItem *view = nullptr;
    clickAt(window, QPointF(window->width() / 2.0, window->height() / 2.0));
    const bool found = waitUntil(
        [&] {
            view = findItem(window->contentItem(), viewName);
            return view && view->isVisible() && (!stack || !stack->property("busy").toBool());
        },
        15000);
    if (!found) {
        std::fprintf(stderr, "no item named \"%s\" on the home screen (try --view mapList)\n", qPrintable(viewName));
        return 1;
    }
    const auto bottom = [&] {
        return number(view, "originY") + number(view, "contentHeight") + number(view, "bottomMargin") - view->height();
    };
    const auto top = [&] { return number(view, "originY") - number(view, "topMargin"); };
    if (!waitUntil([&] { return number(view, "count") > 0 && bottom() > top(); }, 30000)) {
        std::fprintf(stderr, "\"%s\" never filled with maps\n", qPrintable(viewName));
        return 1;
    }
    settle(1000);
    printMemory(QStringLiteral("with the gallery shown"));

    const QStringList hidden = parser.value(hideOption).split(u',', Qt::SkipEmptyParts);
    const bool adjusted = !hidden.isEmpty() || parser.isSet(flat);
    // Cards made while scrolling are adjusted from the next tick on.
    const auto hideIn = [&](QQuickItem *item) { adjustCards(item, hidden, parser.isSet(flat)); };

    double p95 = -1;
    PictureFloor scrollFloor;
    double scrollPerStep = 0;
    if (!parser.isSet(searchOnly) && !parser.isSet(stillOnly)) {
        // Down and back up at `speed`: each tick puts the view where the time
        // since the turn says, so slow frames mean longer steps, not a slower pace.
        view->setProperty("contentY", top());
        settle(500);
        {
            const double range = bottom() - top();
            const double seconds = std::min(5.0, 2 * range / speed);
            scrollFloor = measurePictureFloor(
                window, clock, seconds, kTickMs,
                [&](QQuickItem *picture, QQuickItem *, double t) {
                    const double down = speed * t;
                    const double y = down <= range ? down : std::max(0.0, 2 * range - down);
                    const double h = window->height();
                    picture->setY(-2 * h - std::fmod(y, h));
                });
        }
        QElapsedTimer wall, leg;
        double travelled = 0;
        double legFrom = top();
        bool goingDown = true;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(kTickMs);
        int steps = 0;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++steps;
            QElapsedTimer cost;
            cost.start();
            if (adjusted)
                hideIn(window->contentItem());
            const double y = number(view, "contentY");
            const double moved = speed * double(leg.nsecsElapsed()) / 1e9;
            const double next = goingDown ? std::min(bottom(), legFrom + moved) : std::max(top(), legFrom - moved);
            travelled += std::abs(next - y);
            view->setProperty("contentY", next);
            if (goingDown && next >= bottom()) {
                goingDown = false;
                legFrom = next;
                leg.start();
            } else if (!goingDown && next <= top()) {
                ticker.stop();
            }
            clock.addPending(cost.nsecsElapsed());
        });
        clock.setRecording(true);
        wall.start();
        leg.start();
        ticker.start();
        waitUntil([&] { return !ticker.isActive(); }, 30 * 60 * 1000);
        settle(100);
        scrollPerStep = steps ? double(clock.framesRecorded()) / steps : 0;
        clock.setRecording(false);
        const double seconds = double(wall.elapsed()) / 1000.0;

        const std::vector<double> &frames = clock.framesMs();
        if (frames.empty()) {
            std::fprintf(stderr, "no frames were drawn while scrolling\n");
            return 1;
        }
        const double worst = *std::max_element(frames.begin(), frames.end());
        std::printf("maps: %d of %d nodes and %d links; view \"%s\" of %d items, %.0f px tall\n", kMaps, kNodes, kNodes,
                    qPrintable(viewName), int(number(view, "count")), number(view, "contentHeight"));
        std::printf("scrolled %.0f px down and back in %.1f s (%.0f px/s)\n", travelled, seconds, travelled / seconds);
        std::printf("frames: %zu (%.1f per second)", frames.size(), double(frames.size()) / seconds);
        if (clock.unmeasured())
            std::printf(", %d more not measured", clock.unmeasured());
        std::printf("\n");
        p95 = percentile(frames, 95);
        std::printf("frame time: median %.2f ms, p95 %.2f ms, max %.2f ms; p95 %.2f and max %.2f times the floor\n",
                    median(frames), p95, worst, p95 / floor.p95Ms, worst / floor.p95Ms);
        std::printf("  of which scroll steps: median %.2f ms, p95 %.2f ms\n", median(clock.stepsMs()),
                    percentile(clock.stepsMs(), 95));
        printSplit(clock);
        if (!scrollFloor.frames.empty())
            std::printf("picture floor: %zu frames, median %.2f ms, p95 %.2f ms; p95 %.2f times it; "
                        "frames per step %.2f (floor %.2f)\n",
                        scrollFloor.frames.size(), median(scrollFloor.frames), percentile(scrollFloor.frames, 95),
                        p95 / percentile(scrollFloor.frames, 95), scrollPerStep, scrollFloor.cost.framesPerStep());
        std::printf("render loop: %s\n", renderLoopName(window, clock));
    }
    const auto printPictureRatio = [&] {
        if (p95 >= 0 && !scrollFloor.frames.empty())
            std::printf("gallery_picture_ratio %.2f\n", p95 / percentile(scrollFloor.frames, 95));
    };

    if (parser.isSet(scrollOnly)) {
        printMemory(QStringLiteral("after scrolling"));
        std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
        std::printf("gallery_p95_ms %.2f\ngallery_ratio %.2f\n", p95, p95 / floor.p95Ms);
        printPictureRatio();
        return 0;
    }

    // Typing into the search, from the top of the gallery. Opening it folds
    // every map's text the first time (timed apart); the keys' own work, and
    // the refresh of the list that each one queues, counts towards the frame
    // it leads to.
    clock.takeFrames();
    view->setProperty("contentY", top());
    settle(300);
    // What any frame of the gallery costs as it stands, nothing changed: the
    // least a frame of the search can cost.
    if (adjusted)
        hideIn(window->contentItem());
    const std::vector<double> stillFrames = measureFrames(clock, 1.5, kTickMs, [&](double) { window->update(); });
    if (parser.isSet(stillOnly)) {
        std::printf("still frames: %zu, median %.2f ms, p95 %.2f ms\n", stillFrames.size(), median(stillFrames),
                    percentile(stillFrames, 95));
        printSplit(clock.taken());
        std::printf("gallery_still_ratio %.2f\n", percentile(stillFrames, 95) / floor.p95Ms);
        return 0;
    }
    // The search's picture floor: the gallery's picture drawn again at each
    // key, as many keys a round and rounds as the search types.
    std::vector<double> searchFloorFrames;
    for (int round = 0; round < kSearchRounds; ++round) {
        const PictureFloor f =
            measurePictureFloor(window, clock, kSearchKeys.size() * kTickMs / 1000.0 + 0.001, kTickMs,
                                [&](QQuickItem *, QQuickItem *, double) { window->update(); });
        searchFloorFrames.insert(searchFloorFrames.end(), f.frames.begin(), f.frames.end());
    }
    std::vector<double> searchFrames, keyMs;
    int narrowedTo = -1;
    std::vector<double> openMs;
    for (int round = 0; round < kSearchRounds; ++round) {
        QElapsedTimer opening;
        opening.start();
        sendKey(window, Qt::Key_F, Qt::ControlModifier, QString());
        openMs.push_back(double(opening.nsecsElapsed()) / 1e6);
        settle(300);
        qsizetype typed = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(kTickMs);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            QElapsedTimer cost;
            cost.start();
            typeChar(window, kSearchKeys[typed++]);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            const qint64 ns = cost.nsecsElapsed();
            keyMs.push_back(double(ns) / 1e6);
            clock.addPending(ns);
            if (typed == kSearchKeys.size())
                ticker.stop();
        });
        clock.setRecording(true);
        ticker.start();
        waitUntil([&] { return !ticker.isActive(); }, 60000);
        settle(100);
        clock.setRecording(false);
        const std::vector<double> frames = clock.takeFrames();
        searchFrames.insert(searchFrames.end(), frames.begin(), frames.end());
        narrowedTo = int(number(view, "count"));
        sendKey(window, Qt::Key_Escape, Qt::NoModifier, QString());
        settle(500);
    }
    if (searchFrames.empty() || narrowedTo != 11 || number(view, "count") != kMaps) {
        std::fprintf(stderr, "the search did not narrow the gallery to 11 maps and back (%d)\n", narrowedTo);
        return 1;
    }
    const double searchP95 = percentile(searchFrames, 95);
    const double searchWorst = *std::max_element(searchFrames.begin(), searchFrames.end());
    std::printf("search: \"%s\" typed %d times, a key a tick, %d maps narrowed to %d\n", qPrintable(kSearchKeys),
                kSearchRounds, kMaps, narrowedTo);
    std::printf("  frames %zu  median %.2f ms  p95 %.2f ms  max %.2f ms  ratio %.2f  max/floor %.2f\n",
                searchFrames.size(), median(searchFrames), searchP95, searchWorst, searchP95 / floor.p95Ms,
                searchWorst / floor.p95Ms);
    std::printf("  of which the keys and the list's refresh: median %.2f ms, max %.2f ms\n", median(keyMs),
                *std::max_element(keyMs.begin(), keyMs.end()));
    if (!stillFrames.empty())
        std::printf("  a frame of the gallery with nothing changed: %zu frames, median %.2f ms, p95 %.2f ms, "
                    "ratio %.2f\n",
                    stillFrames.size(), median(stillFrames), percentile(stillFrames, 95),
                    percentile(stillFrames, 95) / floor.p95Ms);
    std::printf("  opening the search (Ctrl+F): %.2f ms the first time, then median %.2f ms\n", openMs.front(),
                median(std::vector<double>(openMs.begin() + 1, openMs.end())));

    std::printf("load average at the end: %.2f\n", loadAverage());
    std::printf("peak memory: %.1f MiB\n", peakMemoryMiB());
    if (p95 >= 0) {
        std::printf("gallery_p95_ms %.2f\n", p95);
        std::printf("gallery_ratio %.2f\n", p95 / floor.p95Ms);
    }
    printPictureRatio();
    std::printf("gallery_search_p95_ms %.2f\n", searchP95);
    std::printf("gallery_search_ratio %.2f\n", searchP95 / floor.p95Ms);
    if (!searchFloorFrames.empty())
        std::printf("gallery_search_picture_ratio %.2f\n", searchP95 / percentile(searchFloorFrames, 95));
    return 0;
}
