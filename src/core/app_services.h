#pragma once

#include "app_state.h"
#include "backend/supabase_client.h"

#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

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
    // state exist. The client talks to the project this build names. baseDir
    // is the data directory; empty means the platform's per-user location.
    // Raises CorvalaError when the data cannot be reached.
    static QCoro::Task<> start(AppServices &into, QString baseDir = {});

    // The text a user reads when start-up ends with this exception: its own
    // message for ours, a general one naming the cause for any other.
    static QString describeFailure(std::exception_ptr failure);
};
