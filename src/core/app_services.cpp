#include "app_services.h"

#include "corvala_config.h"
#include "util/corvala_error.h"

#include <QStandardPaths>
#include <new>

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

QString AppServices::describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const CorvalaError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Minnet tog slut när Corvala startade.");
    } catch (const std::exception &e) {
        return QStringLiteral("Ett oväntat fel stoppade starten: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("Ett oväntat fel stoppade starten.");
    }
}
