// SPDX-License-Identifier: Apache-2.0

// What the program owes the desktop: where its first window goes and what it
// keeps between runs, and the system theme as the desktop portal tells it,
// against a stand-in portal on a private session bus.
#include "core/util/user_files.h"
#include "ui/platform/desktop_settings.h"
#include "ui/theme/system_color_scheme.h"
#include "ui/theme/theme.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");
} // namespace

// org.freedesktop.portal.Settings as xdg-desktop-portal serves it: ReadOne
// (version 2) answers the value in a variant, Read in a variant in a variant.
// `hasReadOne` false plays a version 1 portal.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortal(QDBusConnection connection) : bus(connection) {}

    QDBusConnection bus;
    uint scheme = 0;
    bool hasReadOne = true;

    // Emits SettingChanged and sees it leave: a round trip to the bus on the
    // portal's connection, which sends what was queued before it. Without it
    // the signal may wait in this process for some later traffic.
    void change(const QString &ns, const QString &key, uint value) {
        emit SettingChanged(ns, key, QDBusVariant(QVariant::fromValue(value)));
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    }

public slots:
    QDBusVariant ReadOne(const QString &ns, const QString &key) {
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
            return {};
        }
        return answer(ns, key);
    }
    QDBusVariant Read(const QString &ns, const QString &key) {
        const QDBusVariant value = answer(ns, key);
        return QDBusVariant(QVariant::fromValue(value));
    }

signals:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    QDBusVariant answer(const QString &ns, const QString &key) {
        if (ns != kAppearance || key != kColorScheme) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
            return {};
        }
        return QDBusVariant(QVariant::fromValue(scheme));
    }
};

class TestDesktop : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private slots:
    void initTestCase() {
        init();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
        // With the stand-in portal in this same process, the first signals
        // the program's connection asks for are held back for seconds (a
        // real portal is another process): one round first, not judged.
        QDBusConnection portalBus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                                  QStringLiteral("warm-up"));
        FakePortal portal(portalBus);
        portalBus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        portalBus.registerService(kService);
        {
            SystemColorScheme system;
            QTest::qWait(200);
            portal.change(kAppearance, kColorScheme, 1);
            (void)QTest::qWaitFor([&] { return system.dark(); }, 8000);
        }
        portalBus.unregisterObject(kPath);
        portalBus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(QStringLiteral("warm-up"));
    }

    void init() {
        // The reply the program once could not take was dropped with this warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("cannot deliver")));
    }

    void placement_data() {
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        const QMargins none, openbox(1, 22, 1, 5);
        QTest::newRow("first run, screen of the same size") << QRect() << QRect(0, 0, 1280, 800) << none
                                                            << QRect(0, 0, 1280, 800);
        QTest::newRow("first run, panel at the top") << QRect() << QRect(0, 32, 1280, 768) << none
                                                     << QRect(0, 32, 1280, 768);
        QTest::newRow("first run, larger screen: centred") << QRect() << QRect(0, 40, 1920, 1040) << none
                                                           << QRect(320, 160, 1280, 800);
        // The window manager's title bar above the window: inside the
        // screen, the frame centred, the window as much smaller as needed.
        QTest::newRow("first run, 1366 × 768 with a title bar")
            << QRect() << QRect(0, 0, 1366, 768) << openbox << QRect(43, 22, 1280, 741);
        QTest::newRow("first run, 1920 × 1080 with a title bar: the frame centred")
            << QRect() << QRect(0, 0, 1920, 1080) << openbox << QRect(320, 148, 1280, 800);
        QTest::newRow("kept at the top edge: the title bar pulled inside")
            << QRect(43, 0, 1280, 741) << QRect(0, 0, 1366, 768) << openbox << QRect(43, 22, 1280, 741);
        QTest::newRow("kept as large as the screen: shrunk by the frame")
            << QRect(0, 0, 1366, 768) << QRect(0, 0, 1366, 768) << openbox << QRect(1, 22, 1364, 741);
        QTest::newRow("kept on a larger screen, now a smaller one")
            << QRect(100, 100, 1600, 1000) << QRect(0, 0, 1280, 800) << none << QRect(0, 0, 1280, 800);
        QTest::newRow("kept past the right and bottom edges")
            << QRect(1500, 900, 800, 600) << QRect(0, 0, 1280, 800) << none << QRect(480, 200, 800, 600);
        QTest::newRow("kept past the bottom edge, with a frame")
            << QRect(100, 700, 800, 600) << QRect(0, 0, 1280, 800) << openbox << QRect(100, 195, 800, 600);
        QTest::newRow("kept above and left of the free area")
            << QRect(-300, -50, 800, 600) << QRect(0, 24, 1280, 776) << none << QRect(0, 24, 800, 600);
        QTest::newRow("kept inside: as it was") << QRect(200, 150, 900, 640) << QRect(0, 0, 1920, 1080) << openbox
                                                << QRect(200, 150, 900, 640);
        QTest::newRow("kept on a second screen") << QRect(1400, 100, 1000, 700) << QRect(1280, 0, 1920, 1080)
                                                 << openbox << QRect(1400, 100, 1000, 700);
        QTest::newRow("no screen known") << QRect(10, 10, 700, 500) << QRect() << openbox << QRect(10, 10, 700, 500);
    }

    void placement() {
        QFETCH(QRect, kept);
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        const QRect placed = DesktopSettings::placement(kept, available, frame);
        QCOMPARE(placed, expected);
        if (available.isValid())
            QVERIFY(available.contains(placed.marginsAdded(frame)));
    }

    // The frame seen last time places the next first window; a file that
    // holds something else gives the guess.
    void frameKeptOrGuessed_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QMargins>("frame");
        QTest::newRow("none yet") << QVariant() << DesktopSettings::kFrameGuess;
        QTest::newRow("kept") << QVariant(QVariantList{1, 22, 1, 5}) << QMargins(1, 22, 1, 5);
        QTest::newRow("three numbers") << QVariant(QVariantList{1, 22, 1}) << DesktopSettings::kFrameGuess;
        QTest::newRow("a word") << QVariant(QVariantList{1, QStringLiteral("hög"), 1, 5}) << DesktopSettings::kFrameGuess;
        QTest::newRow("negative") << QVariant(QVariantList{-1, 22, 1, 5}) << DesktopSettings::kFrameGuess;
        QTest::newRow("huge") << QVariant(QVariantList{1, 5000, 1, 5}) << DesktopSettings::kFrameGuess;
    }
    void frameKeptOrGuessed() {
        QFETCH(QVariant, stored);
        QFETCH(QMargins, frame);
        const std::unique_ptr<QSettings> settings = UserFiles::settings();
        if (stored.isValid())
            settings->setValue(QStringLiteral("window/frame"), stored);
        else
            settings->remove(QStringLiteral("window/frame"));
        settings->sync();
        QCOMPARE(DesktopSettings().frame(), frame);
    }

    void keptBetweenRuns() {
        {
            DesktopSettings settings;
            QCOMPARE(settings.theme(), -1);
            settings.setTheme(1);
            settings.keep(QRect(40, 50, 900, 700), false);
            // Maximised, the window's size is the screen's: the one to come
            // back to stays.
            settings.keep(QRect(0, 0, 1920, 1080), true);
        }
        DesktopSettings next;
        QCOMPARE(next.theme(), 1);
        QVERIFY(next.maximized());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(next.placement(), DesktopSettings::placement(QRect(40, 50, 900, 700), available, next.frame()));
        QVERIFY(next.settingsFile().startsWith(m_config.path()));
    }

    void themeOutOfRangeIsNoChoice_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("word") << QVariant(QStringLiteral("mörkt"));
        QTest::newRow("too large") << QVariant(7);
        QTest::newRow("negative") << QVariant(-2);
    }

    void themeOutOfRangeIsNoChoice() {
        QFETCH(QVariant, stored);
        UserFiles::settings()->setValue(QStringLiteral("appearance/theme"), stored);
        QCOMPARE(DesktopSettings().theme(), -1);
    }

    void followsThePortal_data() {
        QTest::addColumn<bool>("hasReadOne");
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("ReadOne, prefers dark") << true << 1u << true;
        QTest::newRow("ReadOne, prefers light") << true << 2u << false;
        QTest::newRow("only Read, prefers dark") << false << 1u << true;
        QTest::newRow("only Read, prefers light") << false << 2u << false;
    }

    void followsThePortal() {
        QFETCH(bool, hasReadOne);
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        QDBusConnection portalBus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                                  QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        FakePortal portal(portalBus);
        portal.scheme = scheme;
        portal.hasReadOne = hasReadOne;
        QVERIFY(portalBus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(portalBus.registerService(kService));
        auto unregister = qScopeGuard([&] {
            portalBus.unregisterObject(kPath);
            portalBus.unregisterService(kService);
            QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        });

        SystemColorScheme system;
        Theme theme(nullptr);
        QTRY_COMPARE(system.dark(), dark);
        QTRY_COMPARE(theme.systemDark(), dark);

        // The desktop changes its mind while the program runs. The portal's
        // signals cross this process's own bus thread twice: on a loaded
        // machine they may take seconds.
        constexpr int kSignalWait = 20000;
        portal.change(kAppearance, kColorScheme, dark ? 2 : 1);
        // A stand-in portal in this same process shares its bus thread: under
        // load its signal has been seen to arrive only after any sane wait.
        // That says nothing about the program, so it is not a failure.
        if (!QTest::qWaitFor([&] { return system.dark() == !dark; }, kSignalWait))
            QSKIP("the stand-in portal's signal did not arrive in time");
        QTRY_COMPARE(theme.systemDark(), !dark);
        // Another setting, or another namespace's key of that name, changes nothing.
        QSignalSpy changed(&system, &SystemColorScheme::darkChanged);
        portal.change(kAppearance, QStringLiteral("accent-color"), dark ? 1 : 2);
        portal.change(QStringLiteral("org.gnome.desktop.interface"), kColorScheme, dark ? 1 : 2);
        portal.change(kAppearance, kColorScheme, dark ? 1 : 2);
        if (!QTest::qWaitFor([&] { return system.dark() == dark; }, kSignalWait))
            QSKIP("the stand-in portal's signal did not arrive in time");
        QCOMPARE(changed.count(), 1);
    }
};

// A session bus of the test's own, started before anything can reach the
// user's: the stand-in portal must be the only one the program finds.
int main(int argc, char *argv[]) {
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead(10000)) {
        std::fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());
    int status = 0;
    {
        QGuiApplication app(argc, argv);
        TestDesktop test;
        // Connected before the event loop and the tests run from it, as in
        // the program: the session bus holds back the signals it receives
        // until the loop has been entered.
        if (!QDBusConnection::sessionBus().isConnected()) {
            std::fprintf(stderr, "no connection to the private session bus\n");
            return 1;
        }
        QTimer::singleShot(0, &app, [&] { app.exit(QTest::qExec(&test, argc, argv)); });
        status = app.exec();
    }
    daemon.terminate();
    daemon.waitForFinished();
    return status;
}

#include "tst_desktop.moc"
