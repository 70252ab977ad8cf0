// Qt Quick tests of the screens, over a real AppState on a temporary data
// directory. `Fixture` lets a test put maps in place.
#include "app_state.h"
#include "qml_types.h"
#include "../core/test_support.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

class Fixture : public QObject {
    Q_OBJECT

public:
    Fixture() {
        await(maps.init());
        await(templates.init());
        sync = std::make_unique<SyncService>(auth, maps, templates);
        state = std::make_unique<AppState>(auth, maps, *sync, templates);
        AppStateForeign::instance = state.get();
    }

    // Saves a new map and returns its id once the save is done.
    Q_INVOKABLE QString addMap(const QString &title, const QStringList &tags = {}, bool trashed = false) {
        MapPtr map = Corvala::empty(title);
        map->tags = tags;
        map->trashed = trashed;
        await(state->save(map));
        return map->id;
    }

    Q_INVOKABLE void clear() {
        for (const MapPtr &m : state->_all())
            await(state->deleteMap(m->id));
        state->showActive();
        state->setFilterTag(std::nullopt);
    }

private:
    QTemporaryDir tmp;
    MapsRepo maps{tmp.path()};
    UserTemplatesRepo templates{tmp.path()};
    AuthService auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppState> state;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine) {
        // Made here: the application object exists only from now on.
        m_fixture = std::make_unique<Fixture>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }

private:
    std::unique_ptr<Fixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(corvala_ui, Setup)
#include "tst_ui.moc"
