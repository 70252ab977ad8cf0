// SPDX-License-Identifier: Apache-2.0

#pragma once

#include <QLocale>

class QCoreApplication;
class QQmlEngine;

// The start-up that every run of the window shares: the program itself, the
// window benchmarks and the QML test runner, so that what they measure and
// test is the program as it starts.
namespace StartUp {

// First thing in main, before the application object: the heap tuning.
void beforeApplication();

// The application's name and version; the settings file is named after it.
void nameApplication(QCoreApplication &app);

// After the application object is made: named, the controls' style chosen,
// and the language chosen from the system's, its translations installed and
// its locale the default. Returns that locale.
QLocale configure(QCoreApplication &app);

// An engine that loads the module's files, which are compiled in at qrc:/Corvala.
void prepareEngine(QQmlEngine &engine);

} // namespace StartUp
