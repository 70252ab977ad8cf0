// SPDX-License-Identifier: Apache-2.0

// Qt Quick tests of the screens, over a real AppState on a temporary data
// directory. `Fixture` lets a test put maps in place; `FakeSignIn` (import
// Corvala.Testing) answers a login screen's requests, and `FakeAuthService`
// and `FakeSyncService` stand in for the services a view is handed.
#include "../core/fake_sign_in.h"
#include "../core/test_support.h"
#include "core/app_services.h"
#include "fake_services.h"
#include "ui/platform/start_up.h"
#include "ui/qml_types.h"

#include <QAnimationDriver>
#include <QElapsedTimer>
#include <QFile>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWindow>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QSettings>
#include <QTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

// Animation time `factor` times the wall clock's, stepped every 16 ms: the
// frames of a render loop without vertical sync, which run ahead.
class AheadAnimationDriver : public QAnimationDriver {
public:
    explicit AheadAnimationDriver(double factor) : m_factor(factor) {
        m_wall.start();
        m_tick.setInterval(16);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { advance(); });
    }
    qint64 elapsed() const override { return qint64(double(m_wall.elapsed()) * m_factor); }

protected:
    void start() override {
        QAnimationDriver::start();
        m_tick.start();
    }
    void stop() override {
        m_tick.stop();
        QAnimationDriver::stop();
    }

private:
    double m_factor;
    QElapsedTimer m_wall;
    QTimer m_tick;
};

class Fixture : public QObject {
    Q_OBJECT

public:
    Fixture() {
        await(AppServices::start(services, {.dataDir = tmp.path()}));
        state = services.state.get();
        AppStateForeign::instance = state;
    }

    // Saves a new map and returns its id once the save is done.
    Q_INVOKABLE QString addMap(const QString &title, const QStringList &tags = {}, bool trashed = false) {
        MapPtr map = Corvala::empty(title);
        map->tags = tags;
        map->trashed = trashed;
        await(state->save(map));
        return map->id;
    }

    // Saves a user template whose snapshot has `nodes` nodes.
    Q_INVOKABLE QString addTemplate(const QString &name, int nodes = 2) {
        MapPtr snapshot = Corvala::empty(name);
        for (int i = 0; i < nodes; ++i)
            snapshot->nodes.append(MapNode{snapshot->newNodeId(), QString(), i * 160.0, 0, 140, 64});
        auto tpl = std::make_shared<UserTemplate>(AppState::generateId(), name, QString(), snapshot);
        await(state->saveTemplate(tpl));
        return tpl->id;
    }

    // Saves a map with `nodes` empty nodes in a row from the origin, 200 apart.
    Q_INVOKABLE QString addMapWithNodes(const QString &title, int nodes) {
        MapPtr map = Corvala::empty(title);
        for (int i = 0; i < nodes; ++i)
            map->nodes.append(MapNode{map->newNodeId(), QString(), i * 200.0, 0, 140, 64});
        await(state->save(map));
        return map->id;
    }

    // Makes node `row` a conflict copy of node `of`, as a merge leaves it.
    Q_INVOKABLE void markConflictCopy(const QString &id, int row, int of) {
        for (const MapPtr &m : state->allMaps())
            if (m->id == id) {
                m->nodes[row].conflictOf = m->nodes[of].id;
                await(state->save(m));
            }
    }

    // What the repository holds for a map: title, tags, node ids and texts, links.
    Q_INVOKABLE QVariantMap mapInfo(const QString &id) const {
        for (const MapPtr &m : state->allMaps())
            if (m->id == id) {
                QVariantList nodes, edges;
                for (const MapNode &n : m->nodes)
                    nodes.append(QVariantMap{{"id", n.id}, {"text", n.text}, {"x", n.x}, {"y", n.y}});
                for (const MapEdge &e : m->edges)
                    edges.append(QVariant(QStringList{e.from, e.to}));
                return {{"title", m->title},
                        {"tags", m->tags},
                        {"nodes", nodes},
                        {"edges", edges},
                        {"updatedAt", m->updatedAt.microsSinceEpoch()}};
            }
        return {};
    }

    Q_INVOKABLE QStringList templateNames() const {
        QStringList out;
        for (const TemplatePtr &t : state->userTemplates())
            out.append(t->name);
        return out;
    }

    Q_INVOKABLE int templateCount() const { return int(state->userTemplates().size()); }
    Q_INVOKABLE QString templateSnapshotId(const QString &id) const {
        for (const TemplatePtr &t : state->userTemplates())
            if (t->id == id)
                return t->snapshot->id;
        return {};
    }
    Q_INVOKABLE QStringList mapTitles() const {
        QStringList out;
        for (const MapPtr &m : state->allMaps())
            out.append(m->title);
        return out;
    }
    Q_INVOKABLE bool isTrashed(const QString &id) const {
        for (const MapPtr &m : state->allMaps())
            if (m->id == id)
                return m->trashed;
        return false;
    }

    // Saves a map again, as an edit would.
    Q_INVOKABLE void touch(const QString &id) {
        for (const MapPtr &m : state->allMaps())
            if (m->id == id) {
                m->title += QStringLiteral(" ");
                await(state->save(m));
            }
    }

    // Saves an edited copy of a map, as the editor does: the gallery's map
    // is a new object afterwards.
    Q_INVOKABLE void saveEdited(const QString &id) {
        for (const MapPtr &m : state->allMaps())
            if (m->id == id) {
                auto copy = std::make_shared<Corvala>(*m);
                copy->title += QStringLiteral(" ");
                await(state->save(copy));
                return;
            }
    }

    // A path in the fixture's own temporary folder, and the size of a file
    // given by URL (-1 when there is none).
    Q_INVOKABLE QString tempPath(const QString &name) const { return tmp.filePath(name); }
    // What a map's file on disk holds, not the repository's copy in memory
    // (which the editor changes as it goes); empty when there is no file.
    Q_INVOKABLE QString mapFileText(const QString &id) const {
        QFile f(tmp.filePath(QStringLiteral("maps/%1.json").arg(id)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    Q_INVOKABLE qint64 fileSize(const QUrl &file) const {
        const QFileInfo info(file.toLocalFile());
        return info.exists() ? info.size() : -1;
    }

    // Writes `text` to a file in the temporary folder; its URL.
    Q_INVOKABLE QUrl writeTemp(const QString &name, const QString &text) const {
        QFile f(tmp.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(text.toUtf8());
        return QUrl::fromLocalFile(f.fileName());
    }

    // Files dragged from another program over `window` at (x, y), as the
    // window system delivers them: "enter", "move", "drop" or "leave".
    // Whether the window took the event.
    Q_INVOKABLE bool drag(QObject *window, const QString &phase, qreal x, qreal y, const QList<QUrl> &files) {
        auto *target = qobject_cast<QWindow *>(window);
        if (!target)
            return false;
        if (phase == u"enter") {
            m_dragged = std::make_unique<QMimeData>();
            m_dragged->setUrls(files);
        }
        if (!m_dragged)
            return false;
        const QPoint at(qRound(x), qRound(y));
        std::unique_ptr<QEvent> event;
        if (phase == u"enter")
            event = std::make_unique<QDragEnterEvent>(at, Qt::CopyAction, m_dragged.get(), Qt::LeftButton, Qt::NoModifier);
        else if (phase == u"move")
            event = std::make_unique<QDragMoveEvent>(at, Qt::CopyAction, m_dragged.get(), Qt::LeftButton, Qt::NoModifier);
        else if (phase == u"drop")
            event = std::make_unique<QDropEvent>(QPointF(at), Qt::CopyAction, m_dragged.get(), Qt::LeftButton, Qt::NoModifier);
        else
            event = std::make_unique<QDragLeaveEvent>();
        event->setAccepted(false);
        QCoreApplication::sendEvent(target, event.get());
        const bool accepted = event->isAccepted();
        if (phase == u"drop" || phase == u"leave")
            m_dragged.reset();
        return accepted;
    }

    // Animations and QML timers run `factor` times as fast as the clock from
    // now on; 0 gives them back the toolkit's own timing.
    Q_INVOKABLE void runAnimationsAhead(double factor) {
        if (m_ahead)
            m_ahead->uninstall();
        m_ahead.reset();
        if (factor > 0) {
            m_ahead = std::make_unique<AheadAnimationDriver>(factor);
            m_ahead->install();
        }
    }

    Q_INVOKABLE void clear() {
        for (const TemplatePtr &t : state->userTemplates())
            await(state->deleteTemplate(t->id));
        for (const MapPtr &m : state->allMaps())
            await(state->deleteMap(m->id));
        state->showActive();
        state->setFilterTag(std::nullopt);
    }

private:
    QTemporaryDir tmp;
    AppServices services;
    AppState *state = nullptr;
    std::unique_ptr<QMimeData> m_dragged;
    std::unique_ptr<AheadAnimationDriver> m_ahead;
};

// The program's own start-up around Qt Quick Test's: the screens are tested
// as they run, in the program's style, language and locale.
class Setup : public QObject {
    Q_OBJECT

public:
    // Made in main, before the application object.
    Setup() { StartUp::beforeApplication(); }

public slots:
    void applicationAvailable() {
        // The window keeps its place and the theme in QSettings: not in the
        // settings of whoever runs the tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        StartUp::configure(*QCoreApplication::instance());
        qmlRegisterType<FakeSignIn>("Corvala.Testing", 1, 0, "FakeSignIn");
        registerFakeServices();
    }

    void qmlEngineAvailable(QQmlEngine *engine) {
        // Made here: the application object exists only from now on.
        m_fixture = std::make_unique<Fixture>();
        StartUp::prepareEngine(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }

private:
    std::unique_ptr<Fixture> m_fixture;
    QTemporaryDir m_config;
};

QUICK_TEST_MAIN_WITH_SETUP(corvala_ui, Setup)
#include "tst_ui.moc"
