#include "app_services.h"

QCoro::Task<> AppServices::start(AppServices &s, QString baseDir) {
    s.maps = std::make_unique<MapsRepo>(baseDir);
    co_await s.maps->init();
    s.templates = std::make_unique<UserTemplatesRepo>(baseDir);
    co_await s.templates->init();
    s.auth = std::make_unique<AuthService>();
    s.sync = std::make_unique<SyncService>(*s.auth, *s.maps, *s.templates);
    s.state = std::make_unique<AppState>(*s.auth, *s.maps, *s.sync, *s.templates);
}
