// SPDX-License-Identifier: Apache-2.0

// The whole window, pixel for pixel, against pictures kept in the source tree:
// the gallery and the editor at rest and after each gesture, in both themes.
// Work that makes frames cheaper must not move a pixel; these pictures say
// whether it did. Run under Xvfb (the canvas's geometry and the layers need
// OpenGL). Run with QT_QUICK_BACKEND=software, the same steps are held to the
// same pictures loosely (see compareLoosely). With CORVALA_RECORD_SCREENS=1
// the pictures are written anew into the source tree instead of compared; a
// picture that differs is kept beside the test's binary, with a map of where
// it differs, to look at.
#include "../core/test_support.h"
#include "core/app_services.h"
#include "core/editor/map_canvas.h"
#include "core/services/map_templates.h"
#include "ui/qml_types.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

const QString kScreens = QStringLiteral(CORVALA_SCREENS_DIR);

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

void sendMouse(QQuickWindow *w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// A map of many boxes in loose rows, linked to neighbours, as the benchmark
// draws them, small enough to be seen whole when zoomed out.
MapPtr gridMap(int nodes) {
    QRandomGenerator rng(5);
    MapPtr map = Corvala::empty(QStringLiteral("Rutnät"));
    const int cols = 12;
    for (int i = 0; i < nodes; ++i) {
        MapNode n;
        n.id = map->newNodeId();
        n.text = i % 7 == 3 ? QStringLiteral("En längre text som tar två rader %1").arg(i)
                            : QStringLiteral("Idé %1").arg(i);
        n.x = (i % cols - cols / 2.0) * 190 + rng.bounded(30.0);
        n.y = (i / cols - nodes / cols / 2.0) * 120 + rng.bounded(30.0);
        map->nodes.append(n);
    }
    for (int i = 0; i < nodes; ++i)
        map->edges.append(MapEdge{map->nodes[i].id, map->nodes[(i + 1 + rng.bounded(13)) % nodes].id});
    return map;
}

// The program's window over its own data, past the intro, on the gallery.
class Shell {
public:
    Shell(ThemeChoice theme, const QList<MapPtr> &maps) {
        // The window keeps its theme in the settings: each shell has its own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // Written before the repositories read them: a save would stamp the time.
        QDir().mkpath(m_data.filePath(QStringLiteral("maps")));
        for (const MapPtr &map : maps) {
            QFile f(m_data.filePath(QStringLiteral("maps/%1.json").arg(map->id)));
            if (!f.open(QIODevice::WriteOnly) || f.write(map->toJson()) < 0)
                qFatal("a map could not be written");
        }
        await(AppServices::start(m_services, {.dataDir = m_data.path()}));
        m_services.state->setTheme(theme);
        AppStateForeign::instance = m_services.state.get();
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        m_engine.load(QUrl(QStringLiteral("qrc:/Corvala/shell/CorvalaApp.qml")));
        m_window = m_engine.rootObjects().isEmpty() ? nullptr
                                                    : qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
        if (!m_window)
            qFatal("the shell did not load");
        m_window->resize(1280, 800);
        if (!QTest::qWaitForWindowExposed(m_window))
            qFatal("the window was not shown");
        const QPointF middle(640, 400);
        sendMouse(m_window, QEvent::MouseButtonPress, middle, Qt::LeftButton);
        sendMouse(m_window, QEvent::MouseButtonRelease, middle, Qt::NoButton);
        m_stack = findItem(m_window->contentItem(), QStringLiteral("stack"));
        if (!QTest::qWaitFor([&] { return top() && findItem(top(), QStringLiteral("mapGrid")) && !busy(); },
                             kEventGuardMs))
            qFatal("the gallery did not show");
    }
    ~Shell() { AppStateForeign::instance = nullptr; }

    QQuickWindow *window() { return m_window; }
    QQuickItem *top() const { return m_stack ? m_stack->property("currentItem").value<QQuickItem *>() : nullptr; }
    bool busy() const { return m_stack->property("busy").toBool(); }
    AppState &state() { return *m_services.state; }

    // The window once two pictures in a row are the same.
    QImage settled() {
        QImage last = m_window->grabWindow();
        for (int tries = 0; tries < 150; ++tries) {
            QTest::qWait(80);
            QImage now = m_window->grabWindow();
            if (now == last)
                return now;
            last = std::move(now);
        }
        qWarning("the window did not settle");
        return last;
    }

    // Opens `id` as the gallery does, and waits for its canvas to be
    // centred; null when it never is.
    QQuickItem *open(const QString &id) {
        QVariantMap ref;
        ref.insert(QStringLiteral("id"), id);
        QMetaObject::invokeMethod(top(), "_open", Q_ARG(QVariant, QVariant(ref)));
        QQuickItem *canvas = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                canvas = top() ? findItem(top(), QStringLiteral("editorCanvas")) : nullptr;
                return canvas && canvas->property("centred").toBool() && !busy();
            },
            kEventGuardMs);
        return shown ? canvas : nullptr;
    }

private:
    QTemporaryDir m_settings;
    QTemporaryDir m_data;
    AppServices m_services;
    QQmlApplicationEngine m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_stack = nullptr;
};

// Compares `seen` with the kept picture `name`, or keeps it when recording;
// what differs is added to `failures`. A channel a few units apart is let
// pass: a text's glyphs, drawn from a cache filled in no fixed order, were
// seen to blend two units differently from one run to the next, where a
// glyph, an edge or a colour moved differs by far more.
void compareWithKept(const QImage &seen, const QString &name, QStringList &failures) {
    const QString kept = kScreens + u'/' + name + QStringLiteral(".png");
    if (qEnvironmentVariableIntValue("CORVALA_RECORD_SCREENS")) {
        if (!seen.save(kept))
            failures.append(QStringLiteral("%1 could not be written").arg(kept));
        return;
    }
    const QImage want = QImage(kept).convertToFormat(QImage::Format_RGB32);
    const QImage got = seen.convertToFormat(QImage::Format_RGB32);
    if (want.isNull() || got.size() != want.size()) {
        failures.append(QStringLiteral("%1: no kept picture of its size").arg(name));
        return;
    }
    int differing = 0;
    QImage where(got.size(), QImage::Format_RGB32);
    where.fill(Qt::black);
    for (int y = 0; y < got.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(got.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > 4) {
                ++differing;
                where.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
    }
    if (differing) {
        const QString out = QCoreApplication::applicationDirPath() + u'/' + name;
        got.save(out + QStringLiteral(".png"));
        where.save(out + QStringLiteral("-where.png"));
        failures.append(
            QStringLiteral("%1: %2 pixels differ; see %3.png").arg(name).arg(differing).arg(out));
    }
}

// How much of a picture the software renderer drew unlike the kept one, in
// blocks of 8 × 8 pixels whose mean colours are more than 10 units apart:
// its antialiasing, text and glows differ a little everywhere, a missing box,
// link or grid by far more than that.
constexpr int kBlock = 8;
constexpr int kBlockTolerance = 10;

QList<QRgb> blockMeans(const QImage &image) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const int bw = img.width() / kBlock, bh = img.height() / kBlock;
    QList<QRgb> out;
    out.reserve(bw * bh);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int r = 0, g = 0, b = 0;
            for (int y = by * kBlock; y < (by + 1) * kBlock; ++y)
                for (int x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
                    const QRgb p = img.pixel(x, y);
                    r += qRed(p), g += qGreen(p), b += qBlue(p);
                }
            const int n = kBlock * kBlock;
            out.append(qRgb(r / n, g / n, b / n));
        }
    return out;
}

int blockDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Under the software renderer: `seen` against the kept picture `name`. With
// `bare` (the same window with the canvas hidden), the blocks where the kept
// picture shows the canvas are counted, and at most 40 % of them may differ;
// a canvas drawn blank differs in nearly all. Without, at most 1.5 % of all.
void compareLoosely(const QImage &seen, const QImage &bare, const QString &name, QStringList &failures) {
    const QImage want(kScreens + u'/' + name + QStringLiteral(".png"));
    if (want.isNull() || want.size() != seen.size()) {
        failures.append(QStringLiteral("%1: no kept picture of its size").arg(name));
        return;
    }
    const QList<QRgb> a = blockMeans(seen), b = blockMeans(want);
    const QList<QRgb> c = bare.isNull() ? QList<QRgb>() : blockMeans(bare);
    int counted = 0, differing = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!c.isEmpty() && blockDifference(b[i], c[i]) <= kBlockTolerance)
            continue;
        ++counted;
        differing += blockDifference(a[i], b[i]) > kBlockTolerance;
    }
    const double share = c.isEmpty() ? double(differing) / double(a.size()) : double(differing) / std::max(1, counted);
    const double most = c.isEmpty() ? 0.015 : 0.4;
    if (share > most) {
        const QString out = QCoreApplication::applicationDirPath() + QStringLiteral("/software-") + name;
        seen.save(out + QStringLiteral(".png"));
        failures.append(QStringLiteral("%1: %2 % of %3 blocks drawn unlike the kept picture; see %4.png")
                            .arg(name)
                            .arg(100 * share, 0, 'f', 1)
                            .arg(c.isEmpty() ? a.size() : counted)
                            .arg(out));
    }
}

bool softwareRenderer(QQuickWindow *w) {
    return w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

} // namespace

class TestScreenPixels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QGuiApplication::setApplicationName(QStringLiteral("corvala"));
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QDir().mkpath(kScreens);
    }

    void screens_data() {
        QTest::addColumn<ThemeChoice>("theme");
        QTest::newRow("dark") << ThemeChoice::Dark;
        QTest::newRow("light") << ThemeChoice::Light;
    }
    // The gallery, scrolled; then the editor on a template map and on a
    // map of many nodes: at rest, in the middle of a pan (the picture that
    // stands in), after the pan, a node dragged over others and let go,
    // zoomed out across the levels of detail and back in.
    void screens() {
        QFETCH(ThemeChoice, theme);
        const QString prefix = theme == ThemeChoice::Dark ? QStringLiteral("dark-") : QStringLiteral("light-");
        QList<MapPtr> maps;
        MapPtr project = MapTemplates::project();
        project->title = QStringLiteral("Projektplan");
        project->tags = {QStringLiteral("jobb"), QStringLiteral("q3")};
        maps.append(project);
        const MapPtr many = gridMap(120);
        maps.append(many);
        for (int i = 0; i < 14; ++i) {
            MapPtr m = MapTemplates::all().at(i % MapTemplates::all().size()).builder();
            m->title = QStringLiteral("Karta %1").arg(i);
            maps.append(m);
        }
        // Fixed times a minute apart, so that the gallery's order and dates hold.
        const std::optional<DateTime> when = DateTime::fromFields(2026, 3, 14, 10, 30, 0, 0, false);
        for (int i = 0; i < maps.size(); ++i)
            maps[i]->createdAt = maps[i]->updatedAt =
                DateTime::fromLocalMicros(when->microsSinceEpoch() - i * 60'000'000LL);
        Shell shell(theme, maps);
        QStringList failures;
        QQuickWindow *window = shell.window();
        // The software renderer, which draws the canvas another way, is held
        // to the same pictures loosely: the canvas is there, as it is.
        const bool software = softwareRenderer(window);
        const auto compareWithKept = [&](const QImage &seen, const QString &name, QStringList &out) {
            if (!software) {
                ::compareWithKept(seen, name, out);
                return;
            }
            QImage bare;
            QQuickItem *canvas = name.contains(QStringLiteral("gallery"))
                                     ? nullptr
                                     : findItem(shell.top(), QStringLiteral("canvas"));
            if (canvas) {
                // Not hidden: that would end a drag under way.
                canvas->setOpacity(0);
                bare = shell.settled();
                canvas->setOpacity(1);
                shell.settled();
            }
            compareLoosely(seen, bare, name, out);
        };

        compareWithKept(shell.settled(), prefix + QStringLiteral("gallery"), failures);
        QQuickItem *grid = findItem(shell.top(), QStringLiteral("mapGrid"));
        QVERIFY(grid);
        grid->setProperty("contentY", grid->property("contentY").toDouble() + 420);
        compareWithKept(shell.settled(), prefix + QStringLiteral("gallery-scrolled"), failures);
        grid->setProperty("contentY", grid->property("contentY").toDouble() - 420);
        shell.settled();

        QQuickItem *canvas = shell.open(project->id);
        QVERIFY(canvas);
        compareWithKept(shell.settled(), prefix + QStringLiteral("project"), failures);
        auto *editor = shell.top()->property("editor").value<QObject *>();
        QVERIFY(editor);
        QMetaObject::invokeMethod(editor, "tapNode", Q_ARG(QString, project->nodes[1].id));
        compareWithKept(shell.settled(), prefix + QStringLiteral("project-selected"), failures);
        QMetaObject::invokeMethod(findItem(shell.top(), QStringLiteral("backButton")), "clicked");
        QVERIFY(QTest::qWaitFor([&] { return !shell.busy() && findItem(shell.top(), QStringLiteral("mapGrid")); },
                                kEventGuardMs));

        canvas = shell.open(many->id);
        QVERIFY(canvas);
        compareWithKept(shell.settled(), prefix + QStringLiteral("map"), failures);
        // A pan in small steps: the picture shown meanwhile, then the canvas live again.
        for (int i = 0; i < 6; ++i) {
            QMetaObject::invokeMethod(canvas, "panBy", Q_ARG(qreal, -23), Q_ARG(qreal, 11));
            QTest::qWait(16);
        }
        QVERIFY(canvas->property("moving").toBool());
        compareWithKept(window->grabWindow(), prefix + QStringLiteral("map-panning"), failures);
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->property("moving").toBool(), kEventGuardMs);
        compareWithKept(shell.settled(), prefix + QStringLiteral("map-panned"), failures);

        // A node dragged by its body onto its right-hand neighbour: over it
        // while held, under it (earlier in the map's order) once let go.
        QQuickItem *surface = findItem(canvas, QStringLiteral("canvas"));
        const QPointF viewMiddle = surface->mapFromScene(QPointF(640, 400)) - QPointF(MapCanvas::kCentre, MapCanvas::kCentre);
        const MapNode &first = *std::min_element(many->nodes.begin(), many->nodes.end(), [&](const MapNode &a, const MapNode &b) {
            return QLineF(QPointF(a.x, a.y), viewMiddle).length() < QLineF(QPointF(b.x, b.y), viewMiddle).length();
        });
        const QPointF at =
            surface->mapToScene(QPointF(MapCanvas::kCentre + first.x, MapCanvas::kCentre + first.y + 20));
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (int i = 1; i <= 12; ++i) {
            sendMouse(window, QEvent::MouseMove, at + QPointF(12 * i, 2 * i), Qt::LeftButton);
            QTest::qWait(16);
        }
        compareWithKept(shell.settled(), prefix + QStringLiteral("map-dragging"), failures);
        sendMouse(window, QEvent::MouseButtonRelease, at + QPointF(144, 24), Qt::NoButton);
        compareWithKept(shell.settled(), prefix + QStringLiteral("map-dragged"), failures);

        // Out across the levels of detail, at rest at each, and back.
        const QPointF middle(canvas->width() / 2, canvas->height() / 2);
        double zoom = 1;
        for (double wanted : {0.6, 0.3, 0.15, 1.7}) {
            QMetaObject::invokeMethod(canvas, "zoomAbout", Q_ARG(QPointF, middle), Q_ARG(qreal, wanted / zoom));
            zoom = wanted;
            QTRY_VERIFY_WITH_TIMEOUT(!canvas->property("moving").toBool(), kEventGuardMs);
            compareWithKept(shell.settled(), prefix + QStringLiteral("map-zoom-%1").arg(int(wanted * 100)), failures);
        }
        QMetaObject::invokeMethod(findItem(shell.top(), QStringLiteral("backButton")), "clicked");
        QVERIFY(QTest::qWaitFor([&] { return !shell.busy(); }, kEventGuardMs));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
};

QTEST_MAIN(TestScreenPixels)
#include "tst_screen_pixels.moc"
