#pragma once

#include "app_state.h"
#include "backend/supabase_client.h"
#include "localbase_process.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

// One device of a user: its own data directory, repositories, services and
// state, started in the program's order against a localbase server.
struct SyncDevice {
    QTemporaryDir dir;
    std::unique_ptr<SupabaseClient> client;
    std::unique_ptr<MapsRepo> maps;
    std::unique_ptr<UserTemplatesRepo> templates;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<AppState> state;

    explicit SyncDevice(const LocalbaseProcess &server) { open(server); }
    ~SyncDevice() { close(); }

    void open(const LocalbaseProcess &server) {
        client = std::make_unique<SupabaseClient>(server.url(), server.key(), dir.path());
        client->init();
        maps = std::make_unique<MapsRepo>(dir.path());
        await(maps->init());
        templates = std::make_unique<UserTemplatesRepo>(dir.path());
        await(templates->init());
        auth = std::make_unique<AuthService>(*client);
        sync = std::make_unique<SyncService>(*auth, *maps, *templates);
        state = std::make_unique<AppState>(*auth, *maps, *sync, *templates);
    }

    // False when the sync did not settle in time; everything is closed anyway.
    bool close() {
        const bool settled = !sync || QTest::qWaitFor([this] { return sync->isSettled(); }, 20'000);
        state.reset();
        sync.reset();
        auth.reset();
        // File work a realtime change started must end, and its
        // continuation run, before the repositories go.
        for (int i = 0; i < 3; ++i) {
            if (templates)
                templates->waitForFiles();
            if (maps)
                maps->waitForFiles();
            QTest::qWait(20);
        }
        templates.reset();
        maps.reset();
        client.reset();
        return settled;
    }

    bool idle() const { return sync->isSettled() && sync->status() == SyncStatus::Idle; }
};
