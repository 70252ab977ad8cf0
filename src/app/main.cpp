// SPDX-License-Identifier: Apache-2.0

#include "app_services.h"
#include "corvala_config.h"
#include "qml_types.h"
#include "services/auth_service.h"
#include "services/maps_repo.h"
#include "services/sync_service.h"
#include "services/user_templates_repo.h"
#include "util/corvala_error.h"
#include "util/language.h"
#include "util/start_detached.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <memory>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

QCoro::Task<> startUp(AppServices &s, QQmlApplicationEngine &engine) {
    // Whatever stops start-up, the user gets a window that says so; an
    // exception lost in this task would leave the program running unseen.
    QString failure;
    try {
        // Made before it is awaited: g++ 12 mishandles temporaries inside a
        // co_await expression, and the configuration is one.
        auto starting = AppServices::start(s, StartConfig::forThisUser());
        co_await starting;
    } catch (...) {
        failure = AppServices::describeFailure(std::current_exception());
    }
    if (!failure.isNull()) {
        engine.setInitialProperties({{QStringLiteral("message"), failure}});
        engine.load(QUrl(QStringLiteral("qrc:/Corvala/shell/StartupError.qml")));
        co_return;
    }
    AppStateForeign::instance = s.state.get();
    engine.load(QUrl(QStringLiteral("qrc:/Corvala/shell/CorvalaApp.qml")));
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("corvala"));
    QGuiApplication::setApplicationVersion(QStringLiteral(CORVALA_VERSION));
    // The desktop entry's name: launchers match the window to its entry and
    // icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(CORVALA_APP_ID));
    QGuiApplication::setOrganizationName(QString());
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Swedish or English, from the system's languages; the toolkit's own
    // texts, dates and numbers follow.
    Language::install(app);

    AppServices services;
    QQmlApplicationEngine engine;
    // The module's qmldir is compiled in at qrc:/Corvala.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    startDetached(startUp(services, engine));
    return app.exec();
}
