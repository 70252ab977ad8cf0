// SPDX-License-Identifier: Apache-2.0

#include "app_services.h"

#include "backend/backend_project.h"

#include "util/corvala_error.h"
#include "util/user_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <new>

namespace {

// Delivers what is posted, deferred deletions included, for `ms` milliseconds.
void turnEventLoop(int ms) {
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(deadline.remainingTime()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(std::min<qint64>(deadline.remainingTime(), 5));
    }
}

} // namespace

StartConfig StartConfig::forThisUser() {
    StartConfig config;
    config.settings = UserFiles::settings();
    const BackendProject project = BackendProject::resolve(QProcessEnvironment::systemEnvironment(), *config.settings);
    config.backendUrl = project.url;
    config.backendKey = project.key;
    config.backendFixed = project.source == BackendProject::Source::Environment;
    return config;
}

QString StartConfig::resolvedDataDir() const { return dataDir.isEmpty() ? UserFiles::dataFolder() : dataDir; }

QCoro::Task<> AppServices::start(AppServices &s, StartConfig config) {
    const QString dataDir = config.resolvedDataDir();
    // No network here: a persisted session is read from disk, and its renewal
    // reports through the auth-state events later.
    s.backend = std::make_unique<SupabaseClient>(config.backendUrl, config.backendKey, dataDir);
    s.backend->init();
    s.maps = std::make_unique<MapsRepo>(dataDir);
    co_await s.maps->init();
    s.templates = std::make_unique<UserTemplatesRepo>(dataDir);
    co_await s.templates->init();
    s.auth = std::make_unique<AuthService>(*s.backend);
    if (config.settings)
        s.auth->setProjectKeeper(
            [settings = config.settings](const QString &url, const QString &key) {
                BackendProject::save(*settings, url, key);
            },
            config.backendFixed);
    s.sync = std::make_unique<SyncService>(*s.auth, *s.maps, *s.templates);
    s.state = std::make_unique<AppState>(*s.auth, *s.maps, *s.sync, *s.templates);
}

void AppServices::shutdown() {
    state.reset();
    sync.reset();
    auth.reset();
    // A write that a realtime change started ends on the repository's worker
    // thread and resumes its coroutine from the event loop; that coroutine
    // may ask for more. A few rounds let all of it finish.
    for (int round = 0; round < 3; ++round) {
        if (templates)
            templates->waitForFiles();
        if (maps)
            maps->waitForFiles();
        turnEventLoop(20);
    }
    templates.reset();
    maps.reset();
    backend.reset();
}

