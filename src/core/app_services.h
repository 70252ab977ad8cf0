// SPDX-License-Identifier: Apache-2.0

#pragma once

#include "app_state.h"
#include "backend/supabase_client.h"
#include "corvala_config.h"

#include <QSettings>
#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

// Where a run keeps its files and which backend project it talks to. The
// defaults are the program's own: the platform's per-user data directory and
// the project this build names.
struct StartConfig {
    QString dataDir; // empty: the platform's per-user location
    QString backendUrl = QStringLiteral(CORVALA_SUPABASE_URL);
    QString backendKey = QStringLiteral(CORVALA_SUPABASE_KEY);
    // Where a project chosen on the sign-in screen is kept; none: not kept.
    std::shared_ptr<QSettings> settings = nullptr;
    // The environment chose the project: the sign-in screen shows it only.
    bool backendFixed = false;

    // `dataDir`, or where it is empty the platform's per-user location.
    QString resolvedDataDir() const;

    // The program's own: the project as the environment, the user's
    // settings or the build choose it, kept in those settings.
    static StartConfig forThisUser();
};

// Every long-lived object of a run, kept until the program ends.
struct AppServices {
    std::unique_ptr<SupabaseClient> backend;
    std::unique_ptr<MapsRepo> maps;
    std::unique_ptr<UserTemplatesRepo> templates;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppState> state;

    // Makes them in the start-up order, each step awaited: the backend client
    // has restored a persisted session (renewing it in the background) and
    // both repositories have read their files before the services and the
    // state exist. Raises CorvalaError when the data cannot be reached.
    // The program, its tests and its benchmarks all start this way.
    static QCoro::Task<> start(AppServices &into, StartConfig config = {});

    // Ends them in the reverse order, letting file work already asked for
    // reach the disk, and the coroutines waiting for it run on, while the
    // repositories still exist. The services may be started again after.
    void shutdown();
};
