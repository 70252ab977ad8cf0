// The component gallery: every shared component of the Corvala module on one
// page, in the light or the dark theme.
//   gallery [--light|--dark] [--dialog|--sheet]
// --dialog and --sheet open the confirmation dialog or the bottom sheet at once.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>

Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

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
    parser.addOptions({light, dark, dialog, sheet});
    parser.process(app);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.setInitialProperties({{QStringLiteral("themeChoice"), parser.isSet(light) ? 1 : 2},
                                 {QStringLiteral("openDialog"), parser.isSet(dialog)},
                                 {QStringLiteral("openSheet"), parser.isSet(sheet)}});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    return app.exec();
}
