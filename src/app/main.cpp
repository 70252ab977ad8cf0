// SPDX-License-Identifier: Apache-2.0

#include "core/app_services.h"
#include "core/services/auth_service.h"
#include "core/services/maps_repo.h"
#include "core/services/sync_service.h"
#include "core/services/user_templates_repo.h"
#include "core/util/failure.h"
#include "core/util/language.h"
#include "core/util/log.h"
#include "core/util/single_instance.h"
#include "core/util/start_detached.h"
#include "corvala_config.h"
#include "ui/platform/start_up.h"
#include "ui/qml_types.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

namespace {

void describeOptions(QCommandLineParser &parser) {
    // As the toolkit reads its own options: "-reverse" is one word, not the
    // letters r, e, v (--version) and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Corvala ritar idékartor: textrutor förbundna med böjda länkar."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        //: --help: the name of the command line's one argument, a file to import.
        QCoreApplication::translate("main", "fil"),
        QCoreApplication::translate("main", "En JSON Canvas-fil (.canvas) att importera som en ny map."),
        QCoreApplication::translate("main", "[fil]"));
}

// The options the window system and Qt Quick take for themselves (Qt 6.4,
// X11 and Wayland), known before they are there to take them.
void tolerateToolkitOptions(QCommandLineParser &parser) {
    const char *const valued[] = {"platform", "platformpluginpath", "platformtheme", "plugin",   "qwindowgeometry",
                                  "geometry", "qwindowtitle",       "title",         "qwindowicon", "icon",
                                  "session",  "display",            "name",          "visual",   "im",
                                  "style",    "qmljsdebugger"};
    const char *const flags[] = {"reverse", "testability", "nograb", "dograb", "sync", "cmap"};
    for (const char *option : valued) {
        QCommandLineOption o(QString::fromLatin1(option), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char *option : flags) {
        QCommandLineOption o(QString::fromLatin1(option));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
}

// --help, --version and unknown options, answered before any window system
// is reached, so that they work without a display and in the user's language.
// The application object they need is made only then: one made and gone
// before the window's left the window unseen by assistive technology (the
// AT-SPI tree held the application and nothing in it).
void answerHelpOrVersion(int argc, char *argv[]) {
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments.append(QString::fromLocal8Bit(argv[i]));
        QCommandLineParser probe;
        describeOptions(probe);
        tolerateToolkitOptions(probe);
        if (probe.parse(arguments) && !probe.isSet(QStringLiteral("help")) &&
            !probe.isSet(QStringLiteral("version")))
            return;
    }
    QCoreApplication app(argc, argv);
    StartUp::nameApplication(app);
    Language::install(app);
    QCommandLineParser parser;
    describeOptions(parser);
    tolerateToolkitOptions(parser);
    if (!parser.parse(app.arguments())) {
        // The toolkit's own words, as its parser prints them later.
        std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                     qPrintable(parser.errorText()));
        std::exit(1);
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

// What later starts asked for, taken to the window once it is there: raised,
// and the file opened as the gallery's import would.
class LaterStarts : public QObject {
public:
    LaterStarts(SingleInstance &instance, QQmlApplicationEngine &engine) : m_engine(engine) {
        connect(&instance, &SingleInstance::requested, this, [this](const SingleInstance::Request &r) {
            m_waiting.append(r);
            deliver();
        });
        connect(&engine, &QQmlApplicationEngine::objectCreated, this, [this] { deliver(); }, Qt::QueuedConnection);
    }

private:
    void deliver() {
        const QList<QObject *> roots = m_engine.rootObjects();
        auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
        if (!window)
            return;
        for (const SingleInstance::Request &r : std::exchange(m_waiting, {})) {
            // Wayland lets a window take the focus with the launcher's token
            // only; the toolkit reads it from here when asked to activate.
            if (!r.activationToken.isEmpty())
                qputenv("XDG_ACTIVATION_TOKEN", r.activationToken.toUtf8());
            const QUrl file = r.file.isEmpty() ? QUrl() : QUrl::fromLocalFile(r.file);
            if (window->metaObject()->indexOfMethod("showRequested(QVariant)") >= 0)
                QMetaObject::invokeMethod(window, "showRequested", Q_ARG(QVariant, QVariant::fromValue(file)));
            else
                window->show();
            if (window->visibility() == QWindow::Minimized) {
                window->showNormal();
            } else if (!window->isExposed()) {
                // Unmapped by the window manager though not minimised (its
                // "show the desktop"): it refuses to activate a window it
                // hides, but shows one mapped anew.
                const QRect place = window->geometry();
                window->hide();
                window->setGeometry(place);
                window->show();
            }
            window->raise();
            window->requestActivate();
        }
    }

    QQmlApplicationEngine &m_engine;
    QList<SingleInstance::Request> m_waiting;
};

QCoro::Task<> startUp(AppServices &s, QQmlApplicationEngine &engine, QUrl openFile) {
    // Whatever stops start-up, the user gets a window that says so; an
    // exception lost in this task would leave the program running unseen.
    QString failure;
    try {
        // Made before it is awaited: g++ 12 mishandles temporaries inside a
        // co_await expression, and the configuration is one.
        auto starting = AppServices::start(s, StartConfig::forThisUser());
        co_await starting;
    } catch (...) {
        failure = describeFailure(std::current_exception(), FailureDuring::StartUp);
        qCWarning(lcFiles) << "start-up failed:" << failure;
    }
    if (!failure.isNull()) {
        engine.setInitialProperties({{QStringLiteral("message"), failure}});
        engine.load(QUrl(QStringLiteral("qrc:/Corvala/shell/StartupError.qml")));
        co_return;
    }
    AppStateForeign::instance = s.state.get();
    if (!openFile.isEmpty())
        engine.setInitialProperties({{QStringLiteral("openFile"), openFile}});
    engine.load(QUrl(QStringLiteral("qrc:/Corvala/shell/CorvalaApp.qml")));
}

} // namespace

int main(int argc, char *argv[]) {
    StartUp::beforeApplication();
    answerHelpOrVersion(argc, argv);
    QGuiApplication app(argc, argv);
    // Named, styled, and in the language chosen from the system's, with the
    // toolkit's own texts, dates and numbers following; before the options
    // are read, so that an unknown one is refused in that language too.
    StartUp::configure(app);
    // The desktop entry's name: launchers match the window to its entry and
    // icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(CORVALA_APP_ID));
    // For window managers that look at the window alone (_NET_WM_ICON on X11).
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);

    // Now that the application has taken Qt's own options, anything unknown
    // is a mistake.
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);
    QUrl openFile;
    if (!parser.positionalArguments().isEmpty())
        openFile =
            QUrl::fromUserInput(parser.positionalArguments().constFirst(), QDir::currentPath(), QUrl::AssumeLocalFile);

    // One start per data folder: a later one hands its file to the first.
    SingleInstance instance(StartConfig().resolvedDataDir());
    SingleInstance::Request wish;
    if (openFile.isLocalFile())
        wish.file = openFile.toLocalFile();
    wish.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN", qEnvironmentVariable("DESKTOP_STARTUP_ID"));
    const SingleInstance::Outcome outcome = instance.claim(wish);
    if (outcome == SingleInstance::Outcome::HandedOver) {
        const QString said = wish.file.isEmpty()
                                 ? QCoreApplication::translate("main", "Corvala körs redan och visar sitt fönster.")
                                 : QCoreApplication::translate("main", "Corvala körs redan och öppnar filen där.");
        std::printf("%s\n", qPrintable(said));
        return 0;
    }

    AppServices services;
    int code = 0;
    {
        QQmlApplicationEngine engine;
        StartUp::prepareEngine(engine);
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
            Qt::QueuedConnection);
        if (outcome == SingleInstance::Outcome::NoAnswer) {
            // A second writer of the same folder would undo the first one's saves.
            const QString message =
                QCoreApplication::translate("main",
                                            "Corvala körs redan med samma mapp (%1) men svarar inte. Avsluta det andra "
                                            "Corvala-fönstret, eller vänta en stund, och försök igen.")
                    .arg(QDir::toNativeSeparators(instance.dataDir()));
            std::fprintf(stderr, "corvala: %s\n", qPrintable(message));
            engine.setInitialProperties({{QStringLiteral("message"), message}});
            engine.load(QUrl(QStringLiteral("qrc:/Corvala/shell/StartupError.qml")));
            app.exec();
            return 1;
        }
        LaterStarts laterStarts(instance, engine);
        startDetached(startUp(services, engine, openFile));
        code = app.exec();
    }
    // The window is gone, and an editor that was open has asked for its map
    // to be saved; those writes reach the disk before the services go. A
    // start-up still under way (no state yet) is left where it stopped: its
    // coroutine must not resume into the engine that is gone.
    AppStateForeign::instance = nullptr;
    if (services.state)
        services.shutdown();
    return code;
}
