// SPDX-License-Identifier: Apache-2.0

// Saves one picture per state of the login screen, the sync indicator and the
// account sheet, driven through stand-ins for the services.
#include "app_services.h"
#include "fake_services.h"
#include "fake_sign_in.h"
#include "qml_types.h"
#include "util/start_detached.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

// Starts the app state over a temporary directory, loads the QML window, then lets a repeating
// timer walk through its scenes. The window supplies the scene count, the current scene's name and
// showScene; each tick saves the scene shown by the previous tick before asking for the next.
Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        qWarning("usage: sync_shots OUT_DIR [--light] [--narrow]");
        return 2;
    }
    // The output directory has to be the first argument; the options are looked up by name in the
    // whole list.
    const QString outDir = args.at(1);
    QDir().mkpath(outDir);

    // Declared before services, so it is destroyed after them and the data directory outlives its
    // users.
    QTemporaryDir dir;
    AppServices services;
    bool ready = false;
    auto start = [&]() -> QCoro::Task<> {
        auto starting = AppServices::start(services, {.dataDir = dir.path()});
        co_await starting;
        ready = true;
    };
    startDetached(start());
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    AppStateForeign::instance = services.state.get();
    if (args.contains(QStringLiteral("--light")))
        services.state->setTheme(ThemeChoice::Light);

    qmlRegisterType<FakeSignIn>("Corvala.Testing", 1, 0, "FakeSignIn");
    registerFakeServices();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/sync_shots/Shots.qml")));
    // A failed load leaves no root object, so this ends with code 1 before first() is called on an
    // empty list.
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (args.contains(QStringLiteral("--narrow")))
        window->setWidth(420);

    // Each scene is set up by QML, then grabbed once it has settled.
    int scene = 0;
    const int scenes = window->property("sceneCount").toInt();
    QTimer timer;
    timer.setInterval(900);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The first tick has nothing to save yet. With 3 scenes there are 4 ticks: show 0, save 0
        // and show 1, save 1 and show 2, save 2 and quit.
        if (scene > 0) {
            const QString name = window->property("sceneName").toString();
            window->grabWindow().save(QDir(outDir).filePath(name + QStringLiteral(".png")));
        }
        if (scene == scenes) {
            app.quit();
            return;
        }
        QMetaObject::invokeMethod(window, "showScene", Q_ARG(QVariant, scene++));
    });
    timer.start();
    return app.exec();
}
