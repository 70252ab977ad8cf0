#include "app_state.h"
#include "qml_types.h"
#include "services/auth_service.h"
#include "services/maps_repo.h"
#include "services/sync_service.h"
#include "services/user_templates_repo.h"
#include "util/corvala_error.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <memory>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

// Every long-lived object; created once, kept until the program ends.
struct Services {
    std::unique_ptr<MapsRepo> maps;
    std::unique_ptr<UserTemplatesRepo> templates;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppState> state;
};

QCoro::Task<> startUp(Services &s, QQmlApplicationEngine &engine) {
    try {
        s.maps = std::make_unique<MapsRepo>();
        co_await s.maps->init();
        s.templates = std::make_unique<UserTemplatesRepo>();
        co_await s.templates->init();
        s.auth = std::make_unique<AuthService>();
        s.sync = std::make_unique<SyncService>(*s.auth, *s.maps, *s.templates);
        s.state = std::make_unique<AppState>(*s.auth, *s.maps, *s.sync, *s.templates);
    } catch (const CorvalaError &e) {
        engine.setInitialProperties({{QStringLiteral("message"), e.message()}});
        engine.load(QUrl(QStringLiteral("qrc:/Corvala/StartupError.qml")));
        co_return;
    }
    AppStateForeign::instance = s.state.get();
    engine.load(QUrl(QStringLiteral("qrc:/Corvala/CorvalaApp.qml")));
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("corvala"));
    QGuiApplication::setOrganizationName(QString());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The toolkit's own texts (context menus, standard tooltips) stay in
    // English; every text of the application itself is Swedish.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    Services services;
    QQmlApplicationEngine engine;
    // The module's qmldir is compiled in at qrc:/Corvala.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    auto started = startUp(services, engine);
    return app.exec();
}
