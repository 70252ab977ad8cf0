// SPDX-License-Identifier: Apache-2.0

#include "backend_project.h"

#include "corvala_config.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

// Picks the backend project from the environment, the saved settings or the build, in that order,
// and keeps the user's choice in the settings. A URL and its key are handled as a pair throughout,
// so that resolve() never joins a URL from one source with a key from another.
const QString kUrlKey = QStringLiteral("server/url");
const QString kKeyKey = QStringLiteral("server/key");

} // namespace

BackendProject BackendProject::resolve(const QProcessEnvironment &environment, const QSettings &settings) {
    const QString envUrl = environment.value(QStringLiteral("CORVALA_SUPABASE_URL")).trimmed();
    const QString envKey = environment.value(QStringLiteral("CORVALA_SUPABASE_KEY")).trimmed();
    // With only one of the two variables set, the environment is passed over as a whole.
    if (!envUrl.isEmpty() && !envKey.isEmpty())
        return {envUrl, envKey, Source::Environment};
    const QString savedUrl = settings.value(kUrlKey).toString().trimmed();
    const QString savedKey = settings.value(kKeyKey).toString().trimmed();
    if (!savedUrl.isEmpty() && !savedKey.isEmpty())
        return {savedUrl, savedKey, Source::Saved};
    return {QStringLiteral(CORVALA_SUPABASE_URL), QStringLiteral(CORVALA_SUPABASE_KEY), Source::Build};
}

void BackendProject::save(QSettings &settings, const QString &url, const QString &key) {
    // One empty half removes both entries, so that no half pair stays behind.
    if (url.trimmed().isEmpty() || key.trimmed().isEmpty()) {
        settings.remove(kUrlKey);
        settings.remove(kKeyKey);
    } else {
        settings.setValue(kUrlKey, url.trimmed());
        settings.setValue(kKeyKey, key.trimmed());
    }
    // Writes now instead of waiting for the event loop.
    settings.sync();
}

std::unique_ptr<QSettings> openUserSettings() {
    // The file the window's size and the theme are kept in too.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvala"),
                                       QCoreApplication::applicationName());
}
