// SPDX-License-Identifier: Apache-2.0

#include "ui/theme/corvala_theme.h"
#include "ui/theme/theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Checks the colours and text styles of CorvalaTheme's light and dark themes, and how a live Theme
// moves between them. The roles are split over two tests: one holds a table of replaced colours
// with literal hex values, the other compares the remaining roles with a JSON reference read from
// the fixtures folder. Text styles are checked against a table as well. The last two tests drive
// Theme through setChoice and setSystemDark, each on an object of its own, so no test depends on
// another's state.
class TestTheme : public QObject {
    Q_OBJECT

    static QJsonObject reference(bool dark) {
        QFile f(QStringLiteral(CORVALA_FIXTURES_DIR "/m3/seed-22d3c5.json"));
        // QVERIFY cannot be used in a function that returns a value, so a missing file aborts the
        // whole run.
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing colour reference");
        // Malformed JSON ends up as an empty object here; the size check in
        // otherRolesAreTheSeedsOwn catches that.
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        return root.value(dark ? "dark" : "light").toObject();
    }

private slots:
    // Qt Test calls this slot before replacedRoles, which then runs once per row.
    void replacedRoles_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("hex");
        const struct {
            const char *role, *light, *dark;
        } rows[] = {
            {"surface", "#ffffff", "#14141c"},
            {"surfaceContainer", "#f3f4f8", "#1b1c28"},
            {"surfaceContainerHigh", "#f3f4f8", "#1b1c28"},
            {"outline", "#e6e7ee", "#252633"},
            {"outlineVariant", "#e6e7ee", "#252633"},
            {"windowBackground", "#fafafb", "#0b0b12"},
            {"tooltipBackground", "#1a1b22", "#1f2030"},
        };
        // Each entry gives two rows: "light surface" expects #ffffff and "dark surface" expects
        // #14141c.
        for (const auto &r : rows) {
            QTest::addRow("light %s", r.role) << false << QString(r.role) << QString(r.light);
            QTest::addRow("dark %s", r.role) << true << QString(r.role) << QString(r.dark);
        }
    }

    void replacedRoles() {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(QString, hex);
        const ThemeData t = dark ? CorvalaTheme::dark() : CorvalaTheme::light();
        // QColor::name() yields lower-case #rrggbb, so the table must be lower case, and alpha is
        // not compared.
        QCOMPARE(t.color(role).name(), hex);
        QCOMPARE(t.dark, dark);
    }

    void otherRolesAreTheSeedsOwn() {
        // A role missing from this list is held to the reference if the reference has it, so a
        // newly replaced role belongs here as well as in the table above.
        const QStringList replaced = {"surface", "surfaceContainer", "surfaceContainerHigh", "outline",
                                      "outlineVariant"};
        for (bool dark : {false, true}) {
            const ThemeData t = dark ? CorvalaTheme::dark() : CorvalaTheme::light();
            const QJsonObject roles = reference(dark);
            // With an empty reference the loop below would check nothing and still pass.
            QVERIFY(roles.size() > 40);
            for (auto it = roles.begin(); it != roles.end(); ++it) {
                if (replaced.contains(it.key()))
                    continue;
                if (!it.value().isString())
                    continue;
                const QString expected = it.value().toString();
                // Checked first, so that an absent role is reported by its name and not as a
                // colour mismatch.
                QVERIFY2(t.colors.contains(it.key()), qPrintable(it.key()));
                QCOMPARE(t.color(it.key()).name(), expected.toLower());
            }
        }
    }

    // The literals must match the column types exactly: 57.0 for a qreal, 700 for an int.
    void textTheme_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<qreal>("lineHeight");
        QTest::newRow("displayLarge") << "displayLarge" << 57.0 << 700 << -0.5 << 64.0;
        QTest::newRow("displayMedium") << "displayMedium" << 45.0 << 700 << -0.3 << 52.0;
        QTest::newRow("displaySmall keeps its default") << "displaySmall" << 36.0 << 400 << 0.0 << 44.0;
        QTest::newRow("headlineLarge") << "headlineLarge" << 32.0 << 700 << -0.3 << 40.0;
        QTest::newRow("headlineMedium") << "headlineMedium" << 28.0 << 700 << -0.2 << 36.0;
        QTest::newRow("headlineSmall") << "headlineSmall" << 24.0 << 600 << -0.1 << 32.0;
        QTest::newRow("titleLarge") << "titleLarge" << 22.0 << 600 << 0.0 << 28.0;
        QTest::newRow("titleMedium keeps tracking") << "titleMedium" << 16.0 << 600 << 0.15 << 24.0;
        QTest::newRow("titleSmall") << "titleSmall" << 14.0 << 600 << 0.1 << 20.0;
        QTest::newRow("labelLarge") << "labelLarge" << 14.0 << 600 << 0.1 << 20.0;
        QTest::newRow("bodyLarge breathes") << "bodyLarge" << 16.0 << 400 << 0.5 << 24.8;
        QTest::newRow("bodyMedium breathes") << "bodyMedium" << 14.0 << 400 << 0.25 << 21.7;
        QTest::newRow("bodySmall keeps its default") << "bodySmall" << 12.0 << 400 << 0.4 << 16.0;
        QTest::newRow("labelSmall keeps its default") << "labelSmall" << 11.0 << 500 << 0.5 << 16.0;
    }

    void textTheme() {
        QFETCH(QString, role);
        QFETCH(qreal, size);
        QFETCH(int, weight);
        QFETCH(qreal, spacing);
        QFETCH(qreal, lineHeight);
        const TextStyle s = CorvalaTheme::light().text.value(role);
        QCOMPARE(s.pixelSize, size);
        QCOMPARE(s.weight, weight);
        QCOMPARE(s.letterSpacing, spacing);
        // A line height worked out as a product, such as 14 × 1.55 = 21.7, may differ from the
        // literal in its last bits.
        QVERIFY(qAbs(s.lineHeight - lineHeight) < 1e-9);
        QCOMPARE(s.font().weight(), QFont::Weight(weight));
    }

    void changeFadesOverTwoHundredMilliseconds() {
        Theme theme(nullptr);
        const QColor darkBg = CorvalaTheme::dark().color("windowBackground");
        const QColor lightBg = CorvalaTheme::light().color("windowBackground");
        QCOMPARE(theme.colors()->value("windowBackground").value<QColor>(), darkBg); // dark at start
        QVERIFY(theme.dark());

        // The choice takes effect in dark() and targetColor() at once, while colors() moves there
        // gradually.
        theme.setChoice(1);
        QVERIFY(!theme.dark());
        QCOMPARE(theme.targetColor("windowBackground"), lightBg);
        // On its way: neither the old colour nor yet the new one.
        const auto now = [&] { return theme.colors()->value("windowBackground").value<QColor>(); };
        // Polls until a blend is seen, for at most 400 ms.
        QTRY_VERIFY2_WITH_TIMEOUT(now() != darkBg && now() != lightBg, qPrintable(now().name()), 400);
        QTRY_COMPARE_WITH_TIMEOUT(theme.colors()->value("windowBackground").value<QColor>(), lightBg, 400);
        // Read without waiting: primary has to arrive together with windowBackground.
        QCOMPARE(theme.colors()->value("primary").value<QColor>(), CorvalaTheme::light().color("primary"));
    }

    void systemChoiceFollowsTheDesktop() {
        Theme theme(nullptr);
        // A new Theme is dark, so a light desktop shows that choice 0 really reads the system
        // value.
        theme.setSystemDark(false);
        theme.setChoice(0);
        QVERIFY(!theme.dark());
        theme.setSystemDark(true);
        QVERIFY(theme.dark());
        // A fixed choice ignores the desktop.
        theme.setChoice(1);
        theme.setSystemDark(true);
        QVERIFY(!theme.dark());
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
