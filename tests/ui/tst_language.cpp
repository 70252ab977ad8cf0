// SPDX-License-Identifier: Apache-2.0

// The language the program chooses from the system's, and what choosing one
// does: Corvala's texts in C++ and QML, the toolkit's own and the dates.
#include "core/home/home_controller.h"
#include "core/util/date_time.h"
#include "core/util/language.h"
#include "ui/editor/map_export.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QTest>
#include <memory>

// Checks how a list of system languages is narrowed to one locale, and what installing that locale
// changes. The table tests install a locale on the running application, build a small QML scene in
// a fresh engine, gather texts from QML objects and C++ functions into one list, and compare it
// with the expected list position by position. The installed language is shared by the whole
// process and outlives each test, so every test that reads texts installs its own first.
Q_IMPORT_QML_PLUGIN(CorvalaPlugin)

class TestLanguage : public QObject {
    Q_OBJECT

    // A QML text of Corvala's and a standard button of the toolkit's.
    static constexpr char kQml[] = R"(
        import QtQuick
        import QtQuick.Controls
        import Corvala
        Item {
            readonly property string back: back.toolTip
            function cancel() { return box.standardButton(DialogButtonBox.Cancel).text }
            BackButton { id: back }
            DialogButtonBox { id: box; standardButtons: DialogButtonBox.Cancel }
        }
    )";

private slots:
    // Entries are tried in order and the first in English or Swedish wins, keeping its own
    // territory: "sv-FI" gives sv_FI, not sv_SE. When none fits, the result is sv_SE.
    void choose_data() {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("locale");
        QTest::newRow("british") << QStringList{"en-GB", "en"} << "en_GB";
        QTest::newRow("american") << QStringList{"en-US"} << "en_US";
        QTest::newRow("underscored") << QStringList{"en_GB"} << "en_GB";
        QTest::newRow("swedish") << QStringList{"sv_SE"} << "sv_SE";
        QTest::newRow("finland swedish") << QStringList{"sv-FI"} << "sv_FI";
        QTest::newRow("C") << QStringList{"C"} << "sv_SE";
        QTest::newRow("POSIX") << QStringList{"POSIX"} << "sv_SE";
        QTest::newRow("none") << QStringList{} << "sv_SE";
        QTest::newRow("german") << QStringList{"de-DE", "de"} << "sv_SE";
        // German is passed over, then British English is taken although Swedish follows it: the
        // order of the list decides, not a preference for Swedish.
        QTest::newRow("first that fits") << QStringList{"de-DE", "en-GB", "sv-SE"} << "en_GB";
        QTest::newRow("swedish before english") << QStringList{"nb-NO", "sv-SE", "en-US"} << "sv_SE";
        QTest::newRow("nonsense") << QStringList{"", "xx-YY", "??"} << "sv_SE";
    }

    void choose() {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, locale);
        // QLocale::name() writes language and territory with an underscore, so "en-GB" and "en_GB"
        // are both expected as en_GB.
        QCOMPARE(Language::choose(uiLanguages).name(), locale);
    }

    // What the system's C locale (the tests' own) lists leaves Swedish.
    void systemCLocale() {
        // The system's list is taken from the environment, where LANGUAGE can add entries of its
        // own, so the result is only predictable under exactly this setup. Elsewhere the test is
        // skipped rather than failed.
        if (qgetenv("LC_ALL") != "C.UTF-8" || !qEnvironmentVariableIsEmpty("LANGUAGE"))
            QSKIP("needs LC_ALL=C.UTF-8 and no LANGUAGE, as CTest runs it");
        QCOMPARE(Language::choose(QLocale::system().uiLanguages()).name(), QStringLiteral("sv_SE"));
    }

    // Run in this order, each row also shows the one before it undone.
    void texts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        // The texts stand in the order in which texts() gathers them; a new one must go in at the
        // same position in both rows and in `actual`. The count of 1 has a wording of its own in
        // English, without a number.
        QTest::newRow("english") << "en_GB"
                                 << QStringList{
                                        "Back",
                                        "Cancel",
                                        "7 maps in the trash",
                                        "The map in the trash will be deleted permanently. This cannot be undone.",
                                        "There is no map to export.",
                                        "today 09:05",
                                        "07/03/2024"};
        QTest::newRow("swedish") << "sv_SE"
                                 << QStringList{"Tillbaka",
                                                "Avbryt",
                                                "7 maps i papperskorgen",
                                                "Alla 1 maps i papperskorgen raderas permanent. Detta kan inte ångras.",
                                                "Det finns ingen map att exportera.",
                                                "idag 09:05",
                                                "2024-03-07"};
    }

    void texts() {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        Language::install(*QCoreApplication::instance(), QLocale(locale));
        // A default-constructed QLocale is the application's default, so this shows that install()
        // set that too and not just the translations.
        QCOMPARE(QLocale().name(), locale);

        // The engine and its items are made after the install, since a translated binding takes
        // the language in force when it is evaluated. Items from an earlier row would keep their
        // old texts unless the engine was told to retranslate.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(kQml, QUrl());
        // create() returns null when the QML does not compile or a type is not found, and
        // errorString() then says why.
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        // The QML function declares no return type, so its result has to be received as a
        // QVariant; asking for a QString would make the call fail.
        QVariant cancel;
        QVERIFY(QMetaObject::invokeMethod(item.get(), "cancel", Q_RETURN_ARG(QVariant, cancel)));

        MapExporter exporter;
        // The results are dereferenced unchecked, so these literals must stay in a form that
        // parse() accepts.
        const DateTime morning = *DateTime::parse(u"2025-03-07T09:05:00.000");
        const DateTime evening = *DateTime::parse(u"2025-03-07T18:00:00.000");
        const DateTime lastYear = *DateTime::parse(u"2024-03-07T09:05:00.000");
        // The exporter was never given a map, so exportPng() is expected to return its message.
        // The second argument of dateText() serves as the present: 09:05 seen from 18:00 the same
        // day reads "today 09:05", while the same time a year earlier gives the date alone.
        const QStringList actual{item->property("back").toString(),
                                 cancel.toString(),
                                 HomeController::trashCountText(7),
                                 HomeController::emptyTrashBody(1),
                                 exporter.exportPng(QUrl::fromLocalFile(QStringLiteral("/tmp/x.png"))),
                                 HomeController::dateText(morning, evening),
                                 HomeController::dateText(lastYear, evening)};
        QCOMPARE(actual, texts);
    }

    // Counts are written with the language's digit grouping: a no-break
    // space in Swedish, a comma in English.
    void counts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("texts");
        // Again in the order of `actual`. The two bare numbers are the card's node and link pills,
        // and the last entry is the name the drawer item gives to assistive tools.
        QTest::newRow("english") << "en_GB"
                                 << QStringList{"1,234 maps in the trash",
                                                "All 1,234 maps in the trash will be deleted permanently. This cannot "
                                                "be undone.",
                                                "1,234 nodes",
                                                "1,234",
                                                "5,678",
                                                "Karta, 1,234 nodes, 5,678 links",
                                                "1,234",
                                                "Papperskorg, 1,234"};
        // The no-break space is written as an escape because it looks like an ordinary space in
        // the source, and an ordinary one here would make the comparison fail.
        const QString n = QStringLiteral("1\u00a0234"), m = QStringLiteral("5\u00a0678");
        QTest::newRow("swedish") << "sv_SE"
                                 << QStringList{n + " maps i papperskorgen",
                                                "Alla " + n + " maps i papperskorgen raderas permanent. Detta kan inte "
                                                              "ångras.",
                                                n + " noder",
                                                n,
                                                m,
                                                "Karta, " + n + " noder, " + m + " länkar",
                                                n,
                                                "Papperskorg, " + n};
    }

    void counts() {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        Language::install(*QCoreApplication::instance(), QLocale(locale));

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // Ids are not reachable from C++, so aliases expose the two items as properties.
        // Accessible is an attached object, so its names are copied into plain string properties
        // that property() can read.
        component.setData(R"(
            import QtQuick
            import Corvala
            Item {
                property alias card: card
                property alias drawerItem: drawerItem
                readonly property string cardName: card.Accessible.name
                readonly property string drawerItemName: drawerItem.Accessible.name
                MapCard { id: card; title: "Karta"; nodeCount: 1234; edgeCount: 5678; dateText: "idag" }
                DrawerItem { id: drawerItem; text: "Papperskorg"; count: 1234 }
            }
        )",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        auto *card = item->property("card").value<QObject *>();
        auto *drawerItem = item->property("drawerItem").value<QObject *>();
        // findChild() searches the whole subtree by objectName. When an item is missing or renamed
        // the result is a text such as "no nodePill", so the failed comparison names it instead of
        // crashing on a null pointer.
        auto text = [](QObject *in, const char *name) {
            auto *found = in->findChild<QObject *>(QString::fromLatin1(name));
            return found ? found->property("text").toString() : QStringLiteral("no %1").arg(QLatin1StringView(name));
        };
        // With no description of its own, a template is expected to show just its node count,
        // "1,234 nodes" in English.
        const QStringList actual{HomeController::trashCountText(1234),
                                 HomeController::emptyTrashBody(1234),
                                 HomeController::templateDescription(QString(), 1234),
                                 text(card, "nodePill"),
                                 text(card, "linkPill"),
                                 item->property("cardName").toString(),
                                 text(drawerItem, "countText"),
                                 item->property("drawerItemName").toString()};
        QCOMPARE(actual, texts);
    }

    // The toolkit's texts Debian has no Swedish for come from Corvala's own.
    void swedishFileDialog() {
        // Installed here as well, so that the test also holds when it is run alone and not after
        // the Swedish row of counts().
        Language::install(*QCoreApplication::instance(), QLocale(QStringLiteral("sv_SE")));
        // translate() returns the source text when no translator knows the pair of context and
        // text, so a missing entry would show up as "File name". Both strings must match the
        // toolkit's own exactly.
        QCOMPARE(QCoreApplication::translate("FileDialog", "File name"), QStringLiteral("Filnamn"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Spara"));
    }
};

// This creates the application object before any test runs: Language::install() is handed that
// instance, and the QML controls need a GUI application rather than a bare core one.
QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
