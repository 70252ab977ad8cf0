#include "app_services.h"

#include "corvala_config.h"

#include <QStandardPaths>

QCoro::Task<> AppServices::start(AppServices &s, QString baseDir) {
    const QString dataDir =
        baseDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : baseDir;
    // No network here: a persisted session is read from disk, and its renewal
    // reports through the auth-state events later.
    s.backend = std::make_unique<SupabaseClient>(QStringLiteral(CORVALA_SUPABASE_URL),
                                                 QStringLiteral(CORVALA_SUPABASE_KEY), dataDir);
    s.backend->init();
    s.maps = std::make_unique<MapsRepo>(baseDir);
    co_await s.maps->init();
    s.templates = std::make_unique<UserTemplatesRepo>(baseDir);
    co_await s.templates->init();
    s.auth = std::make_unique<AuthService>(*s.backend);
    s.sync = std::make_unique<SyncService>(*s.auth, *s.maps, *s.templates);
    s.state = std::make_unique<AppState>(*s.auth, *s.maps, *s.sync, *s.templates);
}
