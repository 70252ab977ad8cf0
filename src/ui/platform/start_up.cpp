// SPDX-License-Identifier: Apache-2.0

#include "start_up.h"

#include "core/util/heap_tuning.h"
#include "core/util/language.h"
#include "corvala_config.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickStyle>

namespace StartUp {

void beforeApplication() { limitHeapGrowth(); }

void nameApplication(QCoreApplication &app) {
    app.setApplicationName(QStringLiteral("corvala"));
    app.setApplicationVersion(QStringLiteral(CORVALA_VERSION));
    app.setOrganizationName(QString());
}

QLocale configure(QCoreApplication &app) {
    nameApplication(app);
    // The controls are drawn by the module itself over Basic, whatever the
    // desktop's style.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return Language::install(app);
}

void prepareEngine(QQmlEngine &engine) { engine.addImportPath(QStringLiteral("qrc:/")); }

} // namespace StartUp
