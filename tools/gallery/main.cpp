// SPDX-License-Identifier: Apache-2.0

// The component gallery: every shared component of the Corvala module on one
// page, in the light or the dark theme.
//   gallery [--light|--dark] [--dialog|--sheet|--drawer [--signed-in]]
// --dialog, --sheet and --drawer open the confirmation dialog, the bottom sheet
// or the side drawer at once; --signed-in shows the drawer's account area as
// for a signed-in user. The application state behind the drawer lives in a
// temporary directory with a few maps, some of them in the trash.
#include "app_services.h"
#include "fake_services.h"
#include "qml_types.h"
#include "util/start_detached.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <memory>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

// Turns the event loop until the task is done.
void runToEnd(QCoro::Task<> task) {
    bool done = false;
    auto run = [&done](QCoro::Task<> t) -> QCoro::Task<> {
        co_await t;
        done = true;
    };
    startDetached(run(std::move(task)));
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// An application state over a throw-away data directory.
struct DemoState {
    QTemporaryDir dir;
    AppServices services;
    AppState *state = nullptr;

    DemoState() {
        runToEnd(AppServices::start(services, {.dataDir = dir.path()}));
        state = services.state.get();
        const QStringList titles{QStringLiteral("Resplan 2026"),     QStringLiteral("Bokcirkel"),
                                 QStringLiteral("Köksrenovering"),   QStringLiteral("Veckoplan"),
                                 QStringLiteral("Idéer till appen"), QStringLiteral("Trädgården"),
                                 QStringLiteral("Gammal skiss"),     QStringLiteral("Utkast")};
        for (int i = 0; i < titles.size(); ++i) {
            MapPtr map = Corvala::empty(titles[i]);
            map->trashed = i >= 6;
            runToEnd(state->save(map));
        }
    }
};

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("corvala-gallery"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption light(QStringLiteral("light"), QStringLiteral("Light theme."));
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("Dark theme (the default)."));
    const QCommandLineOption dialog(QStringLiteral("dialog"), QStringLiteral("Open the confirmation dialog."));
    const QCommandLineOption sheet(QStringLiteral("sheet"), QStringLiteral("Open the bottom sheet."));
    const QCommandLineOption drawer(QStringLiteral("drawer"), QStringLiteral("Open the side drawer."));
    const QCommandLineOption signedIn(QStringLiteral("signed-in"),
                                      QStringLiteral("Show the drawer's account as signed in."));
    parser.addOptions({light, dark, dialog, sheet, drawer, signedIn});
    parser.process(app);

    DemoState demo;
    AppStateForeign::instance = demo.state;

    registerFakeServices();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("themeChoice"), parser.isSet(light) ? 1 : 2},
                                 {QStringLiteral("openDialog"), parser.isSet(dialog)},
                                 {QStringLiteral("openSheet"), parser.isSet(sheet)},
                                 {QStringLiteral("openDrawer"), parser.isSet(drawer)},
                                 {QStringLiteral("signedIn"), parser.isSet(signedIn)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    return app.exec();
}
