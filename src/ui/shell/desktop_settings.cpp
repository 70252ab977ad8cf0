// SPDX-License-Identifier: Apache-2.0

#include "desktop_settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QSettings>
#include <algorithm>

namespace {
// Keeps the window's geometry, maximised flag and theme in a per-user settings file, opened
// through store() for each access. placement() reads the kept geometry and fits it to the primary
// screen, and keep() writes what the next run will read. The application's name has to be set
// before any of these calls, since it names the file.
const QString kGeometry = QStringLiteral("window/geometry");
const QString kMaximized = QStringLiteral("window/maximized");
const QString kTheme = QStringLiteral("appearance/theme");
constexpr QSize kFirstSize{1280, 800};
} // namespace

// In the program's own folder of the user's configuration,
// ~/.config/corvala/<application name>.conf.
QSettings DesktopSettings::store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvala"),
                     QCoreApplication::applicationName());
}

DesktopSettings::DesktopSettings(QObject *parent) : QObject(parent) {}

int DesktopSettings::theme() const {
    bool ok = false;
    const int choice = store().value(kTheme).toInt(&ok);
    // A hand-edited file may hold anything.
    return ok && choice >= 0 && choice <= 2 ? choice : -1;
}

void DesktopSettings::setTheme(int choice) {
    // Comparing with theme() rather than the raw entry means an unreadable value counts as -1, so
    // any valid choice replaces it.
    if (choice == theme() || choice < 0 || choice > 2)
        return;
    store().setValue(kTheme, choice);
    emit themeChanged();
}

bool DesktopSettings::maximized() const { return store().value(kMaximized).toBool(); }

QString DesktopSettings::dataFolder() const {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString DesktopSettings::settingsFile() const { return store().fileName(); }

QRect DesktopSettings::placement() const {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen an empty rectangle is passed, and the wanted place comes back unfitted.
    return placement(store().value(kGeometry).toRect(), screen ? screen->availableGeometry() : QRect());
}

QRect DesktopSettings::placement(const QRect &kept, const QRect &available) {
    QRect wanted = kept;
    if (!wanted.isValid()) {
        wanted = QRect(QPoint(), kFirstSize);
        if (available.isValid())
            wanted.moveCenter(available.center());
    }
    if (!available.isValid())
        return wanted;
    // On a 1024 × 768 area the first size of 1280 × 800 shrinks to 1024 × 768; the clamp range
    // below then narrows to the area's own corner.
    const int w = std::min(wanted.width(), available.width());
    const int h = std::min(wanted.height(), available.height());
    const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - w);
    const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - h);
    return {x, y, w, h};
}

void DesktopSettings::keep(const QRect &geometry, bool maximized) {
    // One object serves both writes, so the file is not opened twice.
    QSettings settings = store();
    // A maximised window's own size says nothing of the one to restore to.
    if (!maximized && geometry.isValid())
        settings.setValue(kGeometry, geometry);
    settings.setValue(kMaximized, maximized);
}
