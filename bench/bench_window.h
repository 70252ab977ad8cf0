// SPDX-License-Identifier: Apache-2.0

#pragma once

// What the window benchmarks share: a message handler that explains a missing
// display, an event-loop wait, the frame clock and an item finder.
#include "app_services.h"
#include "qml_types.h"
#include "ui/platform/start_up.h"
#include "util/start_detached.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>
#include <mutex>
#include <QDir>
#include <QThread>
#include <ctime>
#include <unistd.h>

#include "bench_common.h"

namespace {

const char kNoDisplay[] = "this benchmark needs an X display to open its window; run it under Xvfb:\n"
                          "  xvfb-run -a -s \"-screen 0 1280x800x24\" <benchmark>\n";

// A platform plugin that cannot start is fatal inside QGuiApplication; say why.
inline void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg)
        std::abort();
}

// Turns the event loop until `done` holds or `timeoutMs` passes.
// Turns the event loop until done() or the time runs out, sleeping between
// events: processEvents() returns at once when nothing waits, and a loop of
// it kept the GUI thread at 100 % beside the frames it was timing.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    if (done())
        return true;
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

inline void settle(int ms) {
    waitUntil([] { return false; }, ms);
}

// Times every frame of the window: from the update request that starts it to
// afterFrameEnd, which follows the swap. Work done outside a frame on its
// behalf (the scroll steps) is added with addPending() and counted in the next
// frame. With the threaded render loop the frame is drawn on the render
// thread: the GUI thread waits for the sync, where the frame takes its start
// over, and the next frame's start may be taken while this one is drawn.
class FrameClock : public QObject {
public:
    explicit FrameClock(QQuickWindow *window) : m_window(window) {
        m_clock.start();
        window->installEventFilter(this);
        connect(window, &QQuickWindow::afterFrameEnd, this, &FrameClock::frameEnded, Qt::DirectConnection);
        // Where each frame's time goes: before the sync is the polish and the
        // animations, then the sync, the render (what is queued), the swap.
        connect(
            window, &QQuickWindow::beforeSynchronizing, this,
            [this] {
                const std::lock_guard lock(m_mutex);
                takeStart();
                if (m_frameStartNs >= 0)
                    m_marksNs[0] = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        const auto mark = [this](int phase) {
            return [this, phase] {
                const std::lock_guard lock(m_mutex);
                if (m_frameStartNs >= 0)
                    m_marksNs[phase] = m_clock.nsecsElapsed();
            };
        };
        connect(window, &QQuickWindow::afterSynchronizing, this, mark(1), Qt::DirectConnection);
        connect(window, &QQuickWindow::afterRendering, this, mark(2), Qt::DirectConnection);
    }

    void setRecording(bool on) {
        const std::lock_guard lock(m_mutex);
        m_recording = on;
        m_pendingNs = 0;
        m_recorded = 0;
    }
    void addPending(qint64 ns) {
        const std::lock_guard lock(m_mutex);
        m_pendingNs += ns;
    }
    int framesSeen() const {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // Frames shown while recording, measured or not.
    int framesRecorded() const {
        const std::lock_guard lock(m_mutex);
        return m_recorded;
    }
    // Whether the last frame was drawn on a thread other than the GUI thread.
    bool renderThread() const {
        const std::lock_guard lock(m_mutex);
        return m_renderThread;
    }
    // The recorded frame times, emptied.
    std::vector<double> takeFrames() {
        const std::lock_guard lock(m_mutex);
        std::vector<double> out = m_framesMs;
        m_taken = {std::move(m_framesMs), std::move(m_stepsMs), std::move(m_splits)};
        m_framesMs.clear();
        m_stepsMs.clear();
        m_splits.clear();
        return out;
    }
    // Per recorded frame: the whole cost, and the part spent in scroll steps.
    // Read them only while no frame is being drawn.
    const std::vector<double> &framesMs() const { return m_framesMs; }
    const std::vector<double> &stepsMs() const { return m_stepsMs; }
    // Per recorded frame: polish (with the animations), sync, render, swap.
    struct Split {
        double polish = 0, sync = 0, render = 0, swap = 0;
    };
    const std::vector<Split> &splits() const { return m_splits; }
    int unmeasured() const {
        const std::lock_guard lock(m_mutex);
        return m_unmeasured;
    }
    // What the last takeFrames() emptied, for printSplit().
    struct Taken {
        std::vector<double> framesMs, stepsMs;
        std::vector<Split> splits;
    };
    const Taken &taken() const { return m_taken; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window && event->type() == QEvent::UpdateRequest) {
            const std::lock_guard lock(m_mutex);
            if (m_startNs < 0)
                m_startNs = m_clock.nsecsElapsed();
        }
        return false;
    }

private:
    // The frame being drawn takes over the start and the pending steps.
    void takeStart() {
        if (m_startNs < 0)
            return;
        m_frameStartNs = m_startNs;
        m_framePendingNs = m_pendingNs;
        m_startNs = -1;
        m_pendingNs = 0;
    }

    void frameEnded() {
        const std::lock_guard lock(m_mutex);
        m_renderThread = QThread::currentThread() != m_window->thread();
        ++m_seen;
        m_recorded += m_recording;
        if (m_frameStartNs < 0)
            takeStart(); // a render loop that does not sync
        if (m_frameStartNs < 0) {
            // Begun by some other route (an expose): its start is unknown.
            m_unmeasured += m_recording;
            return;
        }
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 ns = now - m_frameStartNs + m_framePendingNs;
        if (m_recording) {
            m_framesMs.push_back(double(ns) / 1e6);
            m_stepsMs.push_back(double(m_framePendingNs) / 1e6);
            // A phase the frame skipped takes no time.
            qint64 at[4] = {m_frameStartNs, 0, 0, 0};
            for (int i = 0; i < 3; ++i)
                at[i + 1] = std::max(at[i], m_marksNs[i] >= m_frameStartNs ? m_marksNs[i] : at[i]);
            const auto ms = [](qint64 d) { return double(d) / 1e6; };
            m_splits.push_back({ms(at[1] - at[0]), ms(at[2] - at[1]), ms(at[3] - at[2]), ms(now - at[3])});
        }
        m_frameStartNs = -1;
        m_framePendingNs = 0;
    }

    QQuickWindow *m_window;
    mutable std::mutex m_mutex;
    QElapsedTimer m_clock;
    qint64 m_startNs = -1;
    qint64 m_pendingNs = 0;
    qint64 m_frameStartNs = -1;
    qint64 m_framePendingNs = 0;
    bool m_recording = false;
    bool m_renderThread = false;
    int m_seen = 0;
    int m_recorded = 0;
    int m_unmeasured = 0;
    std::vector<double> m_framesMs;
    std::vector<double> m_stepsMs;
    std::vector<Split> m_splits;
    Taken m_taken;
    qint64 m_marksNs[3] = {-1, -1, -1};
};

// CPU time spent so far, in milliseconds: this process's, all its threads
// (llvmpipe's among them), and the X server's that shows its window.
inline double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The X server of $DISPLAY, when it runs on this machine: an Xvfb or Xorg
// whose arguments name the display.
inline qint64 xServerPid() {
    static const qint64 pid = [] {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wanted = display.mid(display.indexOf(':')).split('.').value(0);
        if (wanted.isEmpty())
            return qint64(-1);
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 candidate = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile f(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> args = f.readAll().split('\0');
            const QByteArray name = args.value(0).split('/').last();
            if ((name == "Xvfb" || name == "Xorg" || name == "X") && args.contains(wanted))
                return candidate;
        }
        return qint64(-1);
    }();
    return pid;
}

inline double xServerCpuMs() {
    const qint64 pid = xServerPid();
    if (pid < 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Where the recorded frames' time went: the mean of each phase over all
// frames and over the slowest twentieth.
inline void printSplit(const std::vector<double> &frames, const std::vector<double> &stepsMs,
                       const std::vector<FrameClock::Split> &splits) {
    if (frames.empty() || splits.size() != frames.size() || stepsMs.size() != frames.size())
        return;
    const double slow = percentile(frames, 95);
    const auto print = [&](const char *what, bool onlySlow) {
        double steps = 0, polish = 0, sync = 0, render = 0, swap = 0;
        int n = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (onlySlow && frames[i] < slow)
                continue;
            const FrameClock::Split &s = splits[i];
            steps += stepsMs[i];
            polish += s.polish;
            sync += s.sync;
            render += s.render;
            swap += s.swap;
            ++n;
        }
        std::printf("  %s (%d): steps %.2f, polish %.2f, sync %.2f, render %.2f, swap %.2f ms\n", what, n, steps / n,
                    polish / n, sync / n, render / n, swap / n);
    };
    print("mean of all frames", false);
    print("mean of the slowest 5%", true);
}

inline void printSplit(const FrameClock &clock) { printSplit(clock.framesMs(), clock.stepsMs(), clock.splits()); }
inline void printSplit(const FrameClock::Taken &taken) { printSplit(taken.framesMs, taken.stepsMs, taken.splits); }

// CPU time of the calling thread.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// What a phase cost besides its frame times: how many input steps it had,
// how many frames were shown, and the CPU time of the process (all threads)
// and of the X server over its wall time.
struct PhaseCost {
    int steps = 0;
    int shown = 0;
    double seconds = 0;
    double cpuMs = 0;
    double xCpuMs = 0;
    // The GUI thread's own CPU time, and the frames' syncs (during which it
    // waits for the render thread): the per-frame work that should not grow
    // with what is off screen.
    double guiCpuMs = 0;
    double syncMs = 0;
    double guiPerFrame() const { return shown ? (guiCpuMs + syncMs) / shown : 0; }
    double framesPerStep() const { return steps ? double(shown) / steps : 0; }
    // CPU milliseconds per second, this process alone.
    double cpuPerSecond() const { return seconds > 0 ? cpuMs / seconds : 0; }
    // CPU milliseconds per shown frame, the process's and the X server's.
    double cpuPerFrame() const { return shown ? (cpuMs + xCpuMs) / shown : 0; }
};

// Runs `step(t)` every `tickMs` for `seconds`, recording the frames meanwhile;
// the time a step takes counts towards the frame it leads to.
inline std::vector<double> measureFrames(FrameClock &clock, double seconds, int tickMs,
                                         const std::function<void(double)> &step, PhaseCost *cost = nullptr) {
    clock.setRecording(true);
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(tickMs);
    int steps = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        QElapsedTimer cost;
        cost.start();
        const double t = double(elapsed.nsecsElapsed()) / 1e9;
        if (t >= seconds) {
            ticker.stop();
            return;
        }
        step(t);
        ++steps;
        clock.addPending(cost.nsecsElapsed());
    });
    const double cpu0 = processCpuMs(), x0 = xServerCpuMs(), gui0 = threadCpuMs();
    ticker.start();
    waitUntil([&] { return !ticker.isActive(); }, int(seconds * 1000) + 60000);
    settle(100);
    if (cost) {
        *cost = {steps, clock.framesRecorded(), double(elapsed.nsecsElapsed()) / 1e9, processCpuMs() - cpu0,
                 xServerCpuMs() - x0, threadCpuMs() - gui0};
        // With the basic loop the sync is on this thread, already counted.
        if (clock.renderThread())
            for (const FrameClock::Split &split : clock.splits())
                cost->syncMs += split.sync;
    }
    clock.setRecording(false);
    return clock.takeFrames();
}

// What the render loop the window runs is, as seen from its frames.
inline const char *renderLoopName(QQuickWindow *window, const FrameClock &clock) {
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return "software";
    return clock.renderThread() ? "threaded" : "basic";
}

// The honest floor of a phase: the window's own picture, grabbed as the
// phase starts, shown as one texture over the whole window (the program's
// items hidden) and moved as the phase moves the view. `move(picture, t)`
// places the picture (an Image tiled over five windows each way, centred on
// the window, its tiles meeting the window's corner); `detail`, when not
// null, is a second image of the picture's `detailRect` for what moves on its
// own (a dragged node). The same clock and tick as the phase.
struct PictureFloor {
    std::vector<double> frames;
    PhaseCost cost;
};

inline PictureFloor measurePictureFloor(QQuickWindow *window, FrameClock &clock, double seconds, int tickMs,
                                        const std::function<void(QQuickItem *picture, QQuickItem *detail, double t)> &move,
                                        QRect detailRect = {}) {
    PictureFloor out;
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("picture%1.png").arg(clock.framesSeen()));
    if (!window->grabWindow().save(file)) {
        std::fprintf(stderr, "the window's picture could not be kept\n");
        return out;
    }
    QQmlEngine *engine = qmlEngine(window);
    if (!engine) {
        std::fprintf(stderr, "the window has no engine\n");
        return out;
    }
    QQmlComponent component(engine);
    component.setData(R"(
        import QtQuick
        Item {
            id: floor
            property url source
            property rect detailRect
            anchors.fill: parent
            z: 1e6
            Image {
                objectName: "picture"
                width: floor.width * 5
                height: floor.height * 5
                x: -2 * floor.width
                y: -2 * floor.height
                source: floor.source
                fillMode: Image.Tile
                horizontalAlignment: Image.AlignLeft
                verticalAlignment: Image.AlignTop
                asynchronous: false
                cache: false
                smooth: true
            }
            Image {
                objectName: "detail"
                visible: floor.detailRect.width > 0
                source: visible ? floor.source : ""
                sourceClipRect: floor.detailRect
                x: floor.detailRect.x
                y: floor.detailRect.y
                asynchronous: false
                cache: false
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> made(component.createWithInitialProperties(
        {{QStringLiteral("source"), QUrl::fromLocalFile(file)}, {QStringLiteral("detailRect"), QRectF(detailRect)}}));
    auto *floorItem = qobject_cast<QQuickItem *>(made.get());
    if (!floorItem) {
        std::fprintf(stderr, "the picture floor did not load: %s\n", qPrintable(component.errorString()));
        return out;
    }
    // The program's items are hidden, not only covered: what is drawn is the picture alone.
    QList<QQuickItem *> hidden;
    for (QQuickItem *child : window->contentItem()->childItems())
        if (child->isVisible()) {
            child->setVisible(false);
            hidden.append(child);
        }
    floorItem->setParentItem(window->contentItem());
    auto *picture = floorItem->findChild<QQuickItem *>(QStringLiteral("picture"));
    auto *detail = floorItem->findChild<QQuickItem *>(QStringLiteral("detail"));
    settle(300);
    out.frames = measureFrames(clock, seconds, tickMs, [&](double t) { move(picture, detail, t); }, &out.cost);
    floorItem->setParentItem(nullptr);
    made.reset();
    for (QQuickItem *child : hidden)
        child->setVisible(true);
    settle(300);
    return out;
}

// The cheapest frame this window system can give: a window of `size` whose
// whole area changes every frame (one rectangle, its colour moving), timed by
// the same clock at the same tick as the benchmark's own phases. Its p95 is
// what the phases are divided by: on a software renderer the fill and the
// swap of the window cost several milliseconds before anything is drawn.
struct Floor {
    double medianMs = 0;
    double p95Ms = 0;
    size_t frames = 0;
};

inline Floor measureFloor(QSize size, double seconds, int tickMs) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import QtQuick.Window
        Window {
            property real t: 0
            color: "black"
            Rectangle {
                anchors.fill: parent
                color: Qt.hsla(t % 1, 0.5, 0.4, 1)
            }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    Floor out;
    if (!window) {
        std::fprintf(stderr, "the floor's window did not load: %s\n", qPrintable(component.errorString()));
        return out;
    }
    window->resize(size);
    window->show();
    FrameClock clock(window);
    if (!waitUntil([&] { return window->isExposed() && clock.framesSeen() > 0; }, 10000)) {
        std::fprintf(stderr, "the floor's window was never shown\n");
        return out;
    }
    settle(300);
    const std::vector<double> frames =
        measureFrames(clock, seconds, tickMs, [&](double t) { window->setProperty("t", t * 0.37); });
    window->close();
    if (frames.empty())
        return out;
    out = {median(frames), percentile(frames, 95), frames.size()};
    std::printf("floor: %zu frames of a changing %dx%d window, median %.2f ms, p95 %.2f ms\n", out.frames, size.width(),
                size.height(), out.medianMs, out.p95Ms);
    printSplit(clock.taken());
    std::printf("floor_p95_ms %.2f\n", out.p95Ms);
    std::fflush(stdout);
    return out;
}

// The load average of the last minute, which the figures are to be read with.
inline double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

inline double number(QObject *o, const char *name) { return o->property(name).toDouble(); }

// The first item named `name` below `root` in the visual tree (the stack's
// screens are its visual children only).
inline QQuickItem *findItem(QQuickItem *root, const QString &name) {
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Before the application object: the render loop the program gets, in a
// real X window, with a data directory of the benchmark's own. False, with
// the reason printed, when that cannot be had.
inline bool prepareWindowBench(const QTemporaryDir &data) {
    StartUp::beforeApplication();
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs(kNoDisplay, stderr);
        return false;
    }
    if (!data.isValid()) {
        std::fprintf(stderr, "cannot make a temporary directory\n");
        return false;
    }
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qInstallMessageHandler(messageHandler);
    return true;
}

// Starts the repositories and services in the program's order and hands the
// state to QML; false, with the reason printed, when they do not start.
inline bool startServices(AppServices &services, const QString &baseDir = {}) {
    bool started = false;
    auto run = [&]() -> QCoro::Task<> {
        auto starting = AppServices::start(services, {.dataDir = baseDir});
        co_await starting;
        started = true;
    };
    startDetached(run());
    if (!waitUntil([&] { return started; }, 60000)) {
        std::fprintf(stderr, "the repositories did not load\n");
        return false;
    }
    AppStateForeign::instance = services.state.get();
    return true;
}

// The program's window at 1280 × 800, or null with the reason printed.
inline QQuickWindow *loadShell(QQmlApplicationEngine &engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Corvala/shell/CorvalaApp.qml")));
    const QList<QObject *> roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window) {
        std::fprintf(stderr, "CorvalaApp.qml did not load\n");
        return nullptr;
    }
    window->resize(1280, 800);
    return window;
}

// A left click at `pos`, as a user's.
inline void clickAt(QQuickWindow *window, QPointF pos) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, pos, pos, window->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &click);
    }
}

// After it: named, styled and with the locale as the program has them; the
// window's kept place and theme in a settings folder of the run's own, so
// that a run neither reads nor changes the user's.
inline void configureApplication() {
    qInstallMessageHandler(nullptr);
    static QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    StartUp::configure(*QCoreApplication::instance());
}

} // namespace
