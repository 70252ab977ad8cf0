// SPDX-License-Identifier: Apache-2.0

// How many frames the editor's canvas draws: none while nothing moves or
// changes, and no more than one for each pointer move of a drag, however
// many labels are still to be drawn. Under Xvfb, in the render loop the
// program gets, since that is where frames are paced as users see them.
#include "../core/test_support.h"
#include "app_services.h"
#include "editor/editor_controller.h"
#include "editor/map_canvas.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

// Many boxes close together, each with a label of its own, around the origin.
MapPtr crowdedMap() {
    MapPtr map = Corvala::empty(QStringLiteral("Täta rutor"));
    for (int i = 0; i < 2500; ++i) {
        MapNode n;
        n.id = map->newNodeId();
        n.text = QStringLiteral("Nod nummer %1 med en egen text").arg(i);
        n.x = (i % 50 - 25) * 160;
        n.y = (i / 50 - 25) * 84;
        map->nodes.append(n);
    }
    for (int i = 0; i + 1 < map->nodes.size(); ++i)
        map->edges.append(MapEdge{map->nodes[i].id, map->nodes[i + 1].id});
    return map;
}

class Canvas {
public:
    explicit Canvas(const MapPtr &map) {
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
        m_view.resize(1000, 700);
        QObject::connect(&m_view, &QQuickWindow::frameSwapped, &m_view, [this] { ++m_frames; },
                         Qt::DirectConnection);
        m_view.setSource(QUrl::fromLocalFile(qml));
        m_view.show();
        if (!QTest::qWaitForWindowExposed(&m_view) || !m_view.rootObject())
            qFatal("the canvas did not show");
        if (!QTest::qWaitFor([&] { return m_view.rootObject()->property("centred").toBool(); }, kEventGuardMs))
            qFatal("the canvas did not centre its view");
    }
    ~Canvas() {
        m_editor.leave();
        // A destructor cannot fail the test; the data folder goes with the run.
        if (!QTest::qWaitFor([&] { return m_editor.pendingSaves() == 0; }, kEventGuardMs))
            qWarning("the map's last save did not finish");
    }

    QQuickView &view() { return m_view; }
    QQuickItem *root() { return m_view.rootObject(); }
    int frames() const { return m_frames; }
    // Waits until no frame has come for `quietMs`; false if that never happens.
    bool quiet(int quietMs = 400) {
        QElapsedTimer total;
        total.start();
        while (total.elapsed() < kEventGuardMs) {
            const int before = m_frames;
            QTest::qWait(quietMs);
            if (m_frames == before)
                return true;
        }
        return false;
    }
    // Frames drawn over `ms` with nothing done.
    int framesOver(int ms) {
        const int before = m_frames;
        QTest::qWait(ms);
        return m_frames - before;
    }
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pos, pos, m_view.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_view, &e);
    }

private:
    QTemporaryDir m_tmp;
    AppServices m_services;
    EditorController m_editor;
    QQuickView m_view;
    std::atomic<int> m_frames = 0;
};

} // namespace

class TestFrames : public QObject {
    Q_OBJECT

private slots:
    // Once opened, and once a pan has come to rest, the window draws nothing.
    void aStillCanvasDrawsNoFrames() {
        Canvas canvas(crowdedMap());
        QVERIFY(canvas.quiet());
        QCOMPARE(canvas.framesOver(1000), 0);
        for (int i = 0; i < 10; ++i) {
            QMetaObject::invokeMethod(canvas.root(), "panBy", Q_ARG(qreal, -37), Q_ARG(qreal, 21));
            QTest::qWait(16);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!canvas.root()->property("moving").toBool(), kEventGuardMs);
        QVERIFY(canvas.quiet());
        QCOMPARE(canvas.framesOver(1000), 0);
    }

    // A drag of N pointer moves draws at most N frames, at 60 moves a second
    // and at 10; the press and its selection's fade are done first.
    void aDragDrawsAtMostAFramePerMove_data() {
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("60 moves a second") << 60 << 16;
        QTest::newRow("10 moves a second") << 15 << 100;
    }
    void aDragDrawsAtMostAFramePerMove() {
        QFETCH(int, moves);
        QFETCH(int, gapMs);
        Canvas canvas(crowdedMap());
        QVERIFY(canvas.quiet());
        // The node at the origin, by its body below the text.
        const QPointF at(500, 350 + 22);
        canvas.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        QVERIFY(canvas.quiet());
        const int before = canvas.frames();
        for (int i = 1; i <= moves; ++i) {
            canvas.mouse(QEvent::MouseMove, at + QPointF(4 * i, 1.5 * i), Qt::LeftButton);
            QTest::qWait(gapMs);
        }
        const int drawn = canvas.frames() - before;
        canvas.mouse(QEvent::MouseButtonRelease, at + QPointF(4 * moves, 1.5 * moves), Qt::NoButton);
        QVERIFY2(drawn <= moves, qPrintable(QStringLiteral("%1 frames for %2 moves").arg(drawn).arg(moves)));
        QVERIFY2(drawn > 0, "the drag drew nothing");
        QVERIFY(canvas.quiet());
    }
};

QTEST_MAIN(TestFrames)
#include "tst_frames.moc"
